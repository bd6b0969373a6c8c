// pgw52_floor_postgres: the database floor of a check run on a PostgreSQL
// server. Per order it does the same work as pgw52_floor on an SQLite file
// (see floor_order.hpp): the key fetches, the detail lines and movements with
// all their rows, and for a posting the marking, the numbers, the movements,
// the register's row and a durable commit; with statements prepared once on
// the server, each run in one round trip, and nothing else.
//   pgw52_floor_postgres --db URI --orders FILE --mode print|post
// Prints "floor: N orders, S s" and exits 1 when an order could not be done.
#include <libpq-fe.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// libpq ends its messages with a newline, which is cut so that the text fits inside a longer
// message.
std::string server_message(PGconn* c) {
  std::string m = PQerrorMessage(c);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

// A statement prepared once on the server; the rows of its last run stay
// until the next run.
class Prepared {
 public:
  // The counter is shared by all instances, so the names f1, f2 and so on stay distinct on the
  // connection. No parameter types are given, and the server infers them from the SQL.
  Prepared(PGconn* c, const std::string& sql) : conn_(c), name_("f" + std::to_string(++count_)) {
    PGresult* r = PQprepare(conn_, name_.c_str(), sql.c_str(), 0, nullptr);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    // PQclear accepts null, so a result that could not be allocated needs no separate branch. The
    // status is taken before the result is freed.
    PQclear(r);
    if (!ok) throw std::runtime_error(sql + ": " + server_message(conn_));
  }
  ~Prepared() { PQclear(last_); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  // Values go out as text and results come back as text. The pointers refer to the strings in
  // values, which must stay alive until the call returns.
  Prepared& run(const std::vector<std::string>& values) {
    std::vector<const char*> v;
    for (const std::string& s : values) v.push_back(s.c_str());
    // The previous rows are freed here, so anything still needed from them must have been copied
    // through get before this statement runs again.
    PQclear(last_);
    last_ = PQexecPrepared(conn_, name_.c_str(), int(v.size()), v.data(), nullptr, nullptr, 0);
    const ExecStatusType s = last_ ? PQresultStatus(last_) : PGRES_FATAL_ERROR;
    // A SELECT or a RETURNING statement reports tuples and a plain update reports a command. Both
    // are successes, even when no row was touched.
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) throw std::runtime_error(server_message(conn_));
    return *this;
  }
  int rows() const { return PQntuples(last_); }
  // A NULL field comes back as an empty string, as an empty text does. Passing the length keeps
  // the copy exact.
  std::string get(int row, int column) const {
    return std::string(PQgetvalue(last_, row, column), std::size_t(PQgetlength(last_, row, column)));
  }
  double number(int row, int column) const { return std::stod(get(row, column)); }
  // The server reports the count as text, and atol turns the empty text of a statement without a
  // count into 0.
  long changes() const { return std::atol(PQcmdTuples(last_)); }
  // Reads every column of one row, as the run reads a whole record.
  std::size_t read_row(int row) const {
    // The count is the length of the values as text, so an integer 1234 adds 4 here while
    // FloorStatement::read_row adds its lowest bit, 0. The byte totals of the two programs are
    // therefore not comparable.
    std::size_t bytes = 0;
    for (int c = 0; c < PQnfields(last_); ++c) bytes += get(row, c).size();
    return bytes;
  }
  // A result column by its name (the server folds unquoted names to lower case).
  int index_of(std::string name) const {
    // The cast keeps a negative char out of tolower, which is undefined for it.
    for (char& ch : name) ch = char(std::tolower((unsigned char)ch));
    const int i = PQfnumber(last_, name.c_str());
    if (i < 0) throw std::runtime_error("no column " + name);
    return i;
  }

 private:
  PGconn* conn_;
  std::string name_;
  PGresult* last_ = nullptr;
  static inline int count_ = 0;
};

void exec(PGconn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  // Only a command without rows counts as success, which suits the transaction statements it is
  // used for.
  const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  if (!ok) throw std::runtime_error(std::string(sql) + ": " + server_message(c));
}

// The texts of a movement that the floor sets; every other column is blank or 0.
constexpr const char* kMchTexts[] = {
    "COMPANIA",       "ANO",         "MES",       "DIA",       "MCPCNS",    "COMPROBANTE",
    "DOCUMENTO",      "FECHACTABLE", "CUENTA",    "IDTERCERO", "DETALLE",   "TIPO",
    "BANCO_G",        "SUCURSAL_G",  "CTA_BCO_G", "N_CHEQUE",  "USUARIO",   "PROGRAMA",
    "FECHA_MDF_DATE", "TABLA",       "CNSTABLA",  "VALOR",     "PORCENTAJE"};

// All fields but cuenta come from the detail row; cuenta is filled from the invoice once that has
// been fetched.
struct Line {
  std::string cnsfct, forma, banco, sucursal, cta_bco, cuenta;
  double valor = 0;
};

// Runs orders one after another on a single connection, one transaction each. Each Prepared keeps
// its last result, so there is nothing to reset between orders, but a fetch through the same
// member replaces the rows of the one before. The connection is borrowed: main opens and closes
// it.
class PgFloor {
 public:
  PgFloor(PGconn* c, bool posting);
  bool run(const std::string& cns);
  std::size_t bytes_read() const { return bytes_; }

 private:
  // The row stays in the statement after a true result, so the caller can read columns of row 0
  // until the next fetch through it.
  bool fetch(Prepared& st, const std::vector<std::string>& key) {
    if (st.run(key).rows() == 0) return false;
    bytes_ += st.read_row(0);
    return true;
  }
  bool detail_lines(const std::string& cns, std::vector<Line>& lines);
  void post(const std::string& cns, const std::string& company, const std::string& tercero,
            const std::vector<Line>& lines);
  void movement(std::vector<std::string> texts, double valor);
  void movements(const std::string& cns, const std::string& company);

  PGconn* c_;
  bool posting_;
  Prepared cig_, pro_, bco_, fpf_, bcu_, fct_, cue_, detail_, mch_, mark_, voucher_, cheque_;
  Prepared order_number_, line_cheque_, register_cheque_;
  std::vector<std::string> mch_columns_;  // in table order
  std::vector<bool> mch_text_;            // whether each column holds text
  std::vector<int> mch_set_;              // the column of each of kMchTexts
  // A pointer because this statement's SQL is known only after the constructor body has read the
  // table's columns, while the other members are prepared before the body starts.
  std::unique_ptr<Prepared> insert_mch_;
  std::string payee_;
  std::size_t bytes_ = 0;
};

// The placeholders are numbered, as the server requires. In the voucher statement ULTIMO is
// qualified with its table, because inside ON CONFLICT the bare name could also mean the row
// proposed for insertion.
PgFloor::PgFloor(PGconn* c, bool posting)
    : c_(c),
      posting_(posting),
      cig_(c, "SELECT * FROM CIG WHERE CNSCIG = $1"),
      pro_(c, "SELECT * FROM PRO WHERE IDTERCERO = $1"),
      bco_(c, "SELECT * FROM BCO WHERE BANCO = $1"),
      fpf_(c, "SELECT * FROM FPF WHERE CODIGO = $1"),
      bcu_(c, "SELECT * FROM BCU WHERE BANCO = $1 AND SUCURSAL = $2"),
      fct_(c, "SELECT * FROM FCT WHERE CNSFCT = $1"),
      cue_(c, "SELECT * FROM CUE WHERE COMPANIA = $1 AND CUENTA = $2"),
      detail_(c, "SELECT * FROM CIGD WHERE CIGD.CNSCIG = $1 ORDER BY CIGD.CNSCIG,CIGD.CNSFCT"),
      mch_(c, "SELECT * FROM MCH WHERE MCH.MCPCNS = $1"),
      mark_(c, "UPDATE CIG SET CONTABILIZADO = 1 WHERE CNSCIG = $1 AND CONTABILIZADO = 0"),
      voucher_(c, "INSERT INTO SECUENCIA (NOMBRE, ULTIMO) VALUES ('EGRESO', 1) "
                  "ON CONFLICT (NOMBRE) DO UPDATE SET ULTIMO = SECUENCIA.ULTIMO + 1 RETURNING ULTIMO"),
      cheque_(c, "UPDATE BCT SET CHEQUE = CHEQUE + 1 WHERE BANCO = $1 AND SUCURSAL = $2 AND CTA_BCO = $3 "
                 "RETURNING CHEQUE, CUENTA"),
      order_number_(c, "UPDATE CIG SET N_CBTE = $1 WHERE CNSCIG = $2"),
      line_cheque_(c, "UPDATE CIGD SET N_CHEQUE = $1 WHERE CNSCIG = $2"),
      register_cheque_(c, "INSERT INTO CHQ (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, N_CBTE, TIPO, CNS, BENEFICIARIO, "
                          "VALOR, FECHA, CORRIDA, USUARIO, MOMENTO, ESTADO, SALIDA_CHEQUE) "
                          "VALUES ($1, $2, $3, $4, $5, 'N', $6, $7, $8, '2026-12-22', 'floor', 'tesorero', "
                          "'2026-12-22T10:00:00', 'emitido', 'pendiente')") {
  // Unquoted names are stored in lower case, hence 'mch' in the filter and upper() to match
  // kMchTexts. The second column is a boolean, which arrives as "t" or "f".
  Prepared columns(c, "SELECT upper(column_name), data_type = 'text' FROM information_schema.columns "
                      "WHERE table_schema = current_schema() AND table_name = 'mch' ORDER BY ordinal_position");
  columns.run({});
  std::string names, marks;
  // The names and the numbered marks grow together: three columns A, B and C give "A, B, C" and
  // "$1, $2, $3", so value i of movement belongs to column i of the table.
  for (int i = 0; i < columns.rows(); ++i) {
    mch_columns_.push_back(columns.get(i, 0));
    mch_text_.push_back(columns.get(i, 1) == "t");
    names += (i ? ", " : "") + mch_columns_.back();
    marks += (i ? ", $" : "$") + std::to_string(i + 1);
  }
  // Positions here start at 0, since they index the vector of values and not bind numbers. A name
  // that is not in the table stops the program before any order runs.
  for (const char* t : kMchTexts) {
    int found = -1;
    for (std::size_t i = 0; i < mch_columns_.size(); ++i)
      if (mch_columns_[i] == t) found = int(i);
    if (found < 0) throw std::runtime_error(std::string("MCH has no column ") + t);
    mch_set_.push_back(found);
  }
  insert_mch_ = std::make_unique<Prepared>(c, "INSERT INTO MCH (" + names + ") VALUES (" + marks + ")");
}

bool PgFloor::detail_lines(const std::string& cns, std::vector<Line>& lines) {
  detail_.run({cns});
  // The positions are looked up once per run of the statement and then used for all its rows.
  const int cnsfct = detail_.index_of("CNSFCT"), forma = detail_.index_of("FORMAPAGO"),
            banco = detail_.index_of("BANCO"), sucursal = detail_.index_of("SUCURSAL"),
            cta_bco = detail_.index_of("CTA_BCO"), valor = detail_.index_of("VALOR");
  for (int r = 0; r < detail_.rows(); ++r) {
    bytes_ += detail_.read_row(r);
    lines.push_back({detail_.get(r, cnsfct),
                     detail_.get(r, forma),
                     detail_.get(r, banco),
                     detail_.get(r, sucursal),
                     detail_.get(r, cta_bco),
                     {},
                     detail_.number(r, valor)});
  }
  // The detail's rows are all at hand: each line's fetches follow.
  bool sound = !lines.empty();
  for (Line& l : lines) {
    // The fetch comes first in each of these lines so that it runs even when the order is already
    // known to be unsound, which keeps the amount of work the same.
    sound = fetch(fpf_, {l.forma}) && sound;
    sound = fetch(bco_, {l.banco}) && sound;
    sound = fetch(bcu_, {l.banco, l.sucursal}) && sound;
    const bool invoice = fetch(fct_, {l.cnsfct});
    // The account is read right after the fetch, because the next line's invoice replaces this
    // result.
    if (invoice) l.cuenta = fct_.get(0, fct_.index_of("CUENTA"));
    sound = invoice && sound;
  }
  // False for an order without lines as well, so run and post can rely on lines.front().
  return sound;
}

bool PgFloor::run(const std::string& cns) {
  // A plain BEGIN locks no rows. In a posting the updates lock the order, the sequence row and the
  // bank account one by one, and they stay locked until the commit.
  exec(c_, "BEGIN");
  if (!fetch(cig_, {cns})) {
    exec(c_, "ROLLBACK");
    return false;
  }
  const std::string company = cig_.get(0, cig_.index_of("COMPANIA")), tercero = cig_.get(0, cig_.index_of("IDTERCERO"));
  const bool supplier = fetch(pro_, {tercero});
  const std::string banco = supplier ? pro_.get(0, pro_.index_of("BANCO")) : std::string();
  payee_ = supplier ? pro_.get(0, pro_.index_of("RAZONSOCIAL")) : std::string();
  // The outcome does not count: a supplier's bank that is not found leaves the order sound.
  fetch(bco_, {banco});
  std::vector<Line> lines;
  // Both refusals come before any write, so the rollback only ends a transaction that has read.
  if (!supplier || !detail_lines(cns, lines)) {
    exec(c_, "ROLLBACK");
    return false;
  }
  // The new rows must be in place before movements reads the order's rows back; the same
  // transaction sees them without a commit.
  if (posting_) post(cns, company, tercero, lines);
  fetch(bco_, {lines.front().banco});  // the paying bank
  movements(cns, company);
  exec(c_, "COMMIT");
  return true;
}

void PgFloor::post(const std::string& cns, const std::string& company, const std::string& tercero,
                   const std::vector<Line>& lines) {
  // The condition on CONTABILIZADO makes a repeated posting change 0 rows. This comes before the
  // numbers are taken, so an order already posted uses up no voucher or cheque.
  if (mark_.run({cns}).changes() != 1) throw std::runtime_error("order " + cns + " already posted");
  // One row comes back whether the sequence was created, giving 1, or raised, so that a stored 41
  // gives 42.
  if (voucher_.run({}).rows() != 1) throw std::runtime_error("no voucher number");
  const std::string voucher = voucher_.get(0, 0);
  const Line& bank = lines.front();
  if (cheque_.run({bank.banco, bank.sucursal, bank.cta_bco}).rows() != 1)
    throw std::runtime_error("no bank account for order " + cns);
  // RETURNING gives the values after the update, so this is the number just taken and not the last
  // one used. The account beside it is the one to be credited.
  const std::string cheque = cheque_.get(0, 0), bank_account = cheque_.get(0, 1);
  double total = 0;
  // Gives 21 texts in exactly the order of the first 21 names in kMchTexts. The match is by
  // position alone, so a change to one list must be made in the other.
  auto texts = [&](const std::string& cuenta, const std::string& detalle, const char* tipo) {
    return std::vector<std::string>{company,      "2026", "12",       "15",    cns,          voucher,    cheque,
                                    "2026-12-15", cuenta, tercero,    detalle, tipo,         bank.banco, bank.sucursal,
                                    bank.cta_bco, cheque, "tesorero", "PGW52", "2026-12-22", "CIG",      cns};
  };
  // The total is built from the same amounts that are debited, so the single credit balances them:
  // 100 and 250 are credited as 350.
  for (const Line& l : lines) {
    movement(texts(l.cuenta, "PAGO ORDEN " + cns, "DB"), l.valor);
    total += l.valor;
  }
  movement(texts(bank_account, "CHEQUE " + cheque, "CR"), total);
  order_number_.run({voucher, cns});
  line_cheque_.run({cheque, cns});
  // The eight values follow $1 to $8; TIPO is a literal between $5 and $6. to_string writes six
  // decimals, so 350.5 is sent as "350.500000".
  register_cheque_.run({bank.banco, bank.sucursal, bank.cta_bco, cheque, voucher, cns, payee_, std::to_string(total)});
}

// One movement with every column bound: the texts given, the amount, 100 %.
void PgFloor::movement(std::vector<std::string> texts, double valor) {
  std::vector<std::string> values;
  // Columns of type text start blank and all others start as "0", so a column that is not set gets
  // no NULL.
  for (bool text : mch_text_) values.emplace_back(text ? "" : "0");
  // The amount and then the percentage are appended to match VALOR and PORCENTAJE, the last two
  // names of kMchTexts. Swapping the two would store each in the other's column.
  texts.emplace_back(std::to_string(valor));
  texts.emplace_back("100");
  for (std::size_t i = 0; i < texts.size(); ++i) values[std::size_t(mch_set_[i])] = texts[i];
  insert_mch_->run(values);
}

// The order's movements with all their rows, and the ledger account of each voucher line.
void PgFloor::movements(const std::string& cns, const std::string& company) {
  mch_.run({cns});
  // Several movements may share an account; the set makes one fetch of each. An account that is
  // not found is passed over, since the result is not used.
  std::set<std::string> accounts;
  const int cuenta = mch_.index_of("CUENTA");
  for (int r = 0; r < mch_.rows(); ++r) {
    bytes_ += mch_.read_row(r);
    accounts.insert(mch_.get(r, cuenta));
  }
  for (const std::string& a : accounts) fetch(cue_, {company, a});
}

// The consecutives of a selection file: one KIND:CNS a line.
std::vector<std::string> selection_of(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> cns;
  // Without a colon, find gives npos, and adding 1 wraps to 0, so the whole line is kept: "K:123"
  // and "123" both give "123".
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) cns.push_back(line.substr(line.find(':') + 1));
  return cns;
}

}  // namespace

int main(int argc, char** argv) {
  std::string uri, orders, mode = "print";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--db")
      uri = argv[i + 1];
    else if (arg == "--orders")
      orders = argv[i + 1];
    else if (arg == "--mode")
      mode = argv[i + 1];
  }
  // argc counts the program's own name, so complete pairs make it odd: three options give 7. An
  // even count means an option came without its value.
  if (argc % 2 == 0 || uri.empty() || orders.empty() || (mode != "print" && mode != "post")) {
    std::cerr << "usage: pgw52_floor_postgres --db URI --orders FILE --mode print|post\n";
    return 2;
  }
  // Opened outside the try block so that the handler can also close it. PQconnectdb returns an
  // object even when the connection fails, and its state is checked inside.
  PGconn* c = PQconnectdb(uri.c_str());
  try {
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error("cannot connect: " + server_message(c));
    const std::vector<std::string> selection = selection_of(orders);
    // The statements are prepared before the clock starts, so the time printed covers the orders
    // alone.
    PgFloor floor(c, mode == "post");
    const auto start = std::chrono::steady_clock::now();
    std::size_t failed = 0;
    // An order that gives false is counted and the loop goes on, while an exception ends the whole
    // run.
    for (const std::string& cns : selection)
      if (!floor.run(cns)) ++failed;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "floor: " << selection.size() << " orders, " << took.count() << " s, " << floor.bytes_read()
              << " bytes read\n";
    // The floor still holds results at this point. libpq results do not depend on the connection
    // and can be freed after it is closed.
    PQfinish(c);
    if (failed) {
      std::cerr << "pgw52_floor_postgres: " << failed << " orders not found or not sound\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "pgw52_floor_postgres: " << e.what() << "\n";
    // Closing the connection makes the server roll back a transaction that an exception left open,
    // so the order in hand is not stored in part.
    PQfinish(c);
    return 1;
  }
  return 0;
}

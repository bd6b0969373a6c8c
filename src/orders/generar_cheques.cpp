#include "orders/generar_cheques.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "platform/messages.hpp"
#include "data/cp1252.hpp"
#include "document/line_splitting.hpp"
#include "orders/cargar_detalle.hpp"
#include "orders/check_amount.hpp"
#include "orders/lineas_contables.hpp"
#include "orders/payee.hpp"
#include "orders/read_ahead.hpp"
#include "orders/run_settings.hpp"
#include "services/cont_cig.hpp"
#include "platform/mail/address_list.hpp"

namespace pgw52 {
namespace {

// Undoes the order's work, if its transaction has begun: a posting order
// begins it only when it claims the order.
void undo(OrderContext& ctx) {
  if (ctx.db.in_transaction()) ctx.db.rollback();
}

// An order that failed: its reason into the run error log, its work undone.
void fail(OrderContext& ctx, const std::string& text) {
  log_error(ctx.db, text);
  ctx.LOC.ERROR = 1;
  undo(ctx);
}

void reset_order(OrderContext& ctx) {
  LOC_Record& L = ctx.LOC;
  ctx.QCIG.clear();
  L.NETO = 0;
  L.VR_CUENTA.fill(0);
  for (auto& l : L.DESCRIPCION2) l.clear();
  for (auto& c : L.CUENTA) c.clear();
  L.DESCRIPCION.clear();
  L.CUENTA_PRO.clear();
  L.N_CHEQUE.clear();
  for (auto& o : L.OBSERVACIONES) o.clear();
  for (auto& t : L.TIPO) t.clear();
  for (auto& d : L.DCS_CUE) d.clear();
  L.N_CBTE.clear();
  L.CBTE_CNT.clear();
  clear_record(DTO_Desc, &ctx.DTO);
  AJUSTES_A_DTO(ctx.CTR, ctx.DTO);
  ctx.QMCH.clear();
  ctx.QMCH1.clear();
  ctx.QMCH2.clear();
}

// Reads the order the queue names by its consecutive, among the single
// orders or, in a run of global orders, the global ones. False when it is
// not in the database.
bool find_order(OrderContext& ctx, const std::string& K) {
  DataModule& db = ctx.db;
  db.clear(File::CIG);
  if (db.GLO.individual()) {
    db.CIG.CNSCIG = K;
    if (db.fetch(File::CIG) != kNoError) {
      fail(ctx, "ERROR ORDEN NO ENCONTRADA PARA CONSECUTIVO " + K);
      return false;
    }
    ctx.LOC.N_CBTE = db.CIG.N_CBTE.clipped();
  } else {
    db.CIGT.CNSCIGT = K;
    if (db.fetch(File::CIGT) != kNoError) {
      fail(ctx, "ERROR ORDEN GLOBAL NO ENCONTRADA PARA CONSECUTIVO " + K);
      return false;
    }
    ctx.LOC.N_CBTE = db.CIGT.N_CBTE.clipped();
  }
  return true;
}

void show_progress(OrderContext& ctx) {
  ++ctx.CTR.HALLADAS;
  ctx.db.GLO.TREG = Long((long long)ctx.CTR.HALLADAS * 100 / ctx.selected);
  ctx.hooks.progress_line("Generando Cheques " + std::to_string(ctx.db.GLO.TREG));
  ctx.hooks.ACTUALIZAR_PROGRESO();
  ctx.hooks.redraw();
}

// Reads the order's third party and its bank, and fills the payee, the
// account line (number, bank and kind of account) and the other
// beneficiary. False when the third party is not in the database.
bool payee_texts(OrderContext& ctx) {
  DataModule& db = ctx.db;
  LOC_Record& L = ctx.LOC;
  const std::string id = db.GLO.individual() ? db.CIG.IDTERCERO.str() : db.CIGT.IDTERCERO.str();
  db.clear(File::PRO);
  db.PRO.IDTERCERO = id;
  db.get(File::PRO);
  if (db.error_code() != kNoError) {
    fail(ctx, "TERCERO " + id + " NO ENCONTRADO");
    return false;
  }
  db.clear(File::BCO);
  db.BCO.BANCO = db.PRO.BANCO.view();
  db.fetch(File::BCO);  // a missing bank leaves its name blank
  L.DSC_TERCERO = db.PRO.RAZONSOCIAL.clipped();
  const std::string bank_name = db.BCO.DESCRIPCION.str();
  if (!db.PRO.CUENTA.blank())
    L.CUENTA_PRO = db.PRO.CUENTA.str() + " - " + bank_name;
  else
    L.CUENTA_PRO = bank_name;
  if (!L.CUENTA_PRO.blank()) {
    if (same_text(db.PRO.TIPO_CTA.view(), "D"))
      L.CUENTA_PRO = upper_1252(L.CUENTA_PRO.clipped()) + " - CUENTA CORRIENTE";
    else if (same_text(db.PRO.TIPO_CTA.view(), "S"))
      L.CUENTA_PRO = upper_1252(L.CUENTA_PRO.clipped()) + " - CUENTA DE AHORRO";
  }
  L.BENEFICIARIO.clear();
  if (pays_other_beneficiary(db)) L.BENEFICIARIO = db.CIG.BENEFICIARIO.clipped();
  L.RAZONSOCIAL = payee_line(payee_name(db));
  return true;
}

// Reads the bank that pays the order's detail lines and keeps its name for
// the cheque. Empty when it is found; otherwise the bank's code, for the
// order to fail with once the rest of its work has had its say.
std::optional<std::string> paying_bank(OrderContext& ctx) {
  DataModule& db = ctx.db;
  std::string banco = db.CIGD.BANCO.str();
  db.clear(File::BCO);
  db.BCO.BANCO = banco;
  if (db.fetch(File::BCO) != kNoError) return banco;
  ctx.LOC.BCO_DESCRIPCION = db.BCO.DESCRIPCION.view().substr(0, 30);
  return std::nullopt;
}

// What the cheque shows whatever numbers it gets: its date and amount in
// words, the paying bank and the description's lines. Made before a posting
// takes its numbers, so that the file and the counters every run shares are
// held for the posting's own statements only. Gives the paying bank's code
// when that bank is not in the database.
std::optional<std::string> cheque_texts(OrderContext& ctx) {
  DataModule& db = ctx.db;
  LOC_Record& L = ctx.LOC;
  L.NETO = db.GLO.individual() ? Real(db.CIG.VALOR) : Real(db.CIGT.VALOR);
  CAMPOS_CHEQUE(FECHA_PAGO(db.GLO.QGCIG_ENTRY.TIPO.view(), db.CIG.FECHA, db.CIGT.FECHA), L.NETO, ctx.RPT, L.VALOR,
                ctx.LINMNT1, ctx.LINMNT2, ctx.VLRNET);
  auto missing_bank = paying_bank(ctx);
  PARTIR_DESCRIPCION(L.DESCRIPCION, L.DESCRIPCION2);
  return missing_bank;
}

// Begins the order's transaction, waiting at most a second for the files.
// False, with the order's line, when another run keeps them.
bool begin_order(OrderContext& ctx, const std::string& K) {
  DataModule& db = ctx.db;
  db.begin(1, kOrderFiles);
  if (db.error_code() == kNoError) return true;
  // The files stay locked by another run: the order is left for a later run.
  log_error(db, "ERROR ORDEN " + K + " NO PROCESADA: ARCHIVOS OCUPADOS POR OTRO PROCESO (" +
                    std::string(clip(db.file_error())) + ")");
  ctx.LOC.ERROR = 1;
  return false;
}

// A print-only order prints the cheque its detail rows name, as the register
// holds it now: the row is read and locked inside the order's transaction, so
// a void of the same cheque comes either before (and nothing is printed) or
// after the check is put on its page (and its print, recorded once the page
// is on disk, bears that earlier moment). False when the order is refused.
bool registered_cheque_printable(OrderContext& ctx, const std::string& K) {
  LOC_Record& L = ctx.LOC;
  const std::string_view text = clip(left_trim(L.N_CHEQUE.view()));
  Int64 number = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || number <= 0) return true;
  const ChequeKey key{ctx.DTO.BANCO.str(), ctx.DTO.SUCURSAL.str(), ctx.DTO.CTA_BCO.str(), number};
  std::string error;
  switch (ctx.cheques.for_print(key, error)) {
    case ChequeForPrint::Void:
      if (ctx.db.rows_answered_ahead(File::CIGD)) {
        // A reissue may have given the order a new cheque since its rows were read ahead.
        ctx.read_again = true;
        ctx.db.rollback();
        return false;
      }
      fail(ctx, "ERROR ORDEN " + K + " CHEQUE " + std::to_string(number) + " ANULADO: NO SE IMPRIME");
      return false;
    case ChequeForPrint::Unreadable:
      fail(ctx, "ERROR ORDEN " + K + " NO PROCESADA: REGISTRO DE CHEQUES ILEGIBLE (" + to_cp1252(error) + ")");
      return false;
    case ChequeForPrint::Issued: ctx.notice_due = false; return true;
    case ChequeForPrint::NoticePending:
    case ChequeForPrint::Unregistered: return true;
  }
  return true;
}

void queue_notice(OrderContext& ctx) {
  DataModule& db = ctx.db;
  QueEmailEntry e;
  e.EMAIL.clear();
  e.IDTERCERO.clear();
  e.COMPROBANTE.clear();
  const std::string whole = db.cut_text(File::PRO, "EMAIL");
  if (whole.empty())
    e.EMAIL = db.PRO.EMAIL.view();
  else  // a list longer than its field keeps only the addresses it holds whole
    e.EMAIL = addresses_within(whole, decltype(db.PRO.EMAIL)::width - 1, e.cut_address);
  e.NRO = ctx.CTR.POSICION;
  e.IDTERCERO = db.PRO.IDTERCERO.view();
  e.COMPROBANTE = db.CIG.N_CBTE.view();
  // Positions only grow, so appending keeps the queue in ascending NRO.
  ctx.QUEEMAIL.push_back(e);
}

// A sound order's work is committed; only then is its cheque printed with
// its observations, and its notice queued when the run sends notices.
void commit_and_print(OrderContext& ctx, const std::string& K) {
  DataModule& db = ctx.db;
  db.commit();
  if (db.writes_refused()) {  // the posting's writes, sent with the commit: the posting told why
    ctx.LOC.ERROR = Byte(db.writes_refused());
    return;
  }
  if (db.error_code() != kNoError) {
    // Nothing is printed for an order whose work did not reach the database.
    log_error(db, "ERROR ORDEN " + K + " NO CONFIRMADA: " + std::string(clip(db.file_error())));
    ctx.LOC.ERROR = 1;
    return;
  }
  PARTIR_OBSERVACIONES(db.CIG.OBSERVACIONES.view(), ctx.LOC.ENTERS, ctx.LOC.OBSERVACIONES);
  ctx.hooks.print_detail();
  ctx.QMCH.clear();
  ctx.QMCH1.clear();
  ctx.QMCH2.clear();
  if (ctx.hooks.sends_notices() && ctx.notice_due) queue_notice(ctx);
}

// A posting order read from the read-ahead is worked out of any
// transaction up to its claim: the transaction, and with it the write lock
// of a database file, begins there, and the claim and the posting check
// against the database what was read ahead. Any other order (print-only,
// or worked again with every row read from the database) is worked whole
// inside its transaction.
void process_order(OrderContext& ctx) {
  DataModule& db = ctx.db;
  LOC_Record& L = ctx.LOC;
  const std::string K = db.GLO.QGCIG_ENTRY.CNS.str();
  L.ERROR = 0;
  const bool posting = same_text(L.IMPRIME.view(), "0");
  const bool lock_at_claim = posting && db.reading_ahead();
  if (!lock_at_claim && !begin_order(ctx, K)) return;
  reset_order(ctx);
  if (!find_order(ctx, K)) return;
  show_progress(ctx);
  if (!payee_texts(ctx)) return;
  db.clear(File::CIGD);  // an order without detail rows carries nothing of the previous one
  CARGAR_DETALLE(ctx);
  if (L.ERROR == 1) {
    undo(ctx);
    return;
  }
  if (!order_amount_valid(ctx)) {
    fail(ctx, "ERROR VALOR DE LA ORDEN " + K + " NO ES VALIDO PARA UN CHEQUE");
    return;
  }
  ctx.notice_due = true;
  const std::optional<std::string> missing_bank = cheque_texts(ctx);
  if (posting) {
    if (lock_at_claim) {
      // Only what the read-ahead answered is checked at the claim: an order
      // read from the database out of its transaction is worked again inside it.
      if (!db.answered_ahead(db.GLO.individual() ? File::CIG : File::CIGT) || !db.rows_answered_ahead(File::CIGD)) {
        ctx.read_again = true;
        return;
      }
      if (!begin_order(ctx, K)) return;
    }
    L.ERROR = ctx.CONT_CIG(ctx.QCIG, ctx.QMCH, ctx.DTO);
    if (L.ERROR == kReadAheadStale) {
      ctx.read_again = true;
      db.rollback();
      return;
    }
    L.N_CBTE = ctx.DTO.N_CBTE.clipped();
    L.N_CHEQUE = ctx.DTO.N_CHEQUE.clipped();
  } else if (!registered_cheque_printable(ctx, K)) {
    return;
  }
  if (missing_bank) {
    fail(ctx, "BANCO " + *missing_bank + " NO ENCONTRADO");
    return;
  }
  LINEAS_CONTABLES(ctx);
  if (L.ERROR == 0)
    commit_and_print(ctx, K);
  else
    db.rollback();
}

// A fault of the platform, met by the database or by the run's output: the
// cycle acts on it whatever the order's own story was.
std::optional<std::string> platform_fault(OrderContext& ctx) {
  if (const auto& database = ctx.db.platform_fault()) return database;
  return ctx.hooks.run_fault();
}

// The order in flight when the fault came is undone, and its line names the
// real cause (a committed order has nothing to undo).
void undo_order_in_flight(OrderContext& ctx, const std::string& cause) {
  DataModule& db = ctx.db;
  if (db.in_transaction()) db.rollback();
  if (ctx.LOC.ERROR == 0) return;
  db.RRU.MENSAJE = "ERROR ORDEN " + db.GLO.QGCIG_ENTRY.CNS.str() + " NO PROCESADA: " + to_cp1252(cause);
  db.append_fault_line();
}

void stop_on_fault(OrderContext& ctx, const std::string& cause, std::size_t left) {
  ctx.hooks.tell_user(to_cp1252(trf("Generación detenida: {}; {} órdenes no procesadas", cause, std::to_string(left))));
}

}  // namespace

void GENERAR_CHEQUES(OrderContext& ctx) {
  clear_record(DTO_Desc, &ctx.DTO);
  LEER_AJUSTES_CONTABLES(ctx.db, ctx.CTR);
  ctx.db.commit_sends_writes = true;  // each order's writes go out with its commit
  const std::size_t count = ctx.db.GLO.QGCIG.size();
  // Room for one notice entry per order, made once.
  if (ctx.hooks.sends_notices()) ctx.QUEEMAIL.reserve(ctx.QUEEMAIL.size() + count);
  for (std::size_t pos = 1; pos <= count; ++pos) {
    if (ctx.hooks.cancel_requested()) {
      ctx.hooks.tell_user(
          to_cp1252(trf("Generación cancelada: {} órdenes no procesadas", std::to_string(count - pos + 1))));
      break;
    }
    if ((pos - 1) % kReadAheadBatch == 0) read_ahead_orders(ctx, pos, pos + kReadAheadBatch - 1);
    if (const auto cause = platform_fault(ctx)) {  // met before the first order, or by its read-ahead
      stop_on_fault(ctx, *cause, count - pos + 1);
      break;
    }
    ctx.CTR.POSICION = Long(pos);
    ctx.db.GLO.get_qgcig(pos);
    ctx.db.RRU.TIPO = ctx.db.GLO.QGCIG_ENTRY.TIPO.view();  // the order that the run error log lines are about
    ctx.db.RRU.CNS = ctx.db.GLO.QGCIG_ENTRY.CNS.view();
    ctx.read_again = false;
    process_order(ctx);
    if (ctx.read_again && !platform_fault(ctx)) {
      // What was read ahead for the order has changed: the order is worked
      // again with every row read inside its transaction.
      --ctx.CTR.HALLADAS;
      ctx.db.use_read_ahead(false);
      process_order(ctx);
      ctx.db.use_read_ahead(true);
    }
    const auto cause = platform_fault(ctx);
    if (cause) undo_order_in_flight(ctx, *cause);
    ctx.hooks.order_finished(ctx.LOC.ERROR == 0);
    if (cause) {
      stop_on_fault(ctx, *cause, count - pos);
      break;
    }
  }
  ctx.db.drop_read_ahead();
  ctx.db.commit_sends_writes = false;
  ctx.db.RRU.TIPO.clear();
  ctx.db.RRU.CNS.clear();
}

}  // namespace pgw52

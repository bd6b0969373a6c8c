/*
 * Fills a database with a small, linked set of sample rows: users' processes, banks, suppliers,
 * invoices, payment orders and their detail lines. A fixed list of INSERT statements runs in order
 * through the given connection, followed by one parameterised UPDATE for a text that spans two
 * lines. A query made beforehand finds out whether the rows are already there, so a repeated call
 * adds nothing. All the writes share one transaction. No table is created here, so the tables must
 * exist first.
 */
#include "services/demo_company.hpp"

namespace pgw52 {
namespace {

constexpr const char* kDemo[] = {
    "INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('tesorero', 'TESORERIA', 'PGW52')",
    "INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('tesorero', 'TESORERIA', 'PGW52ANULA')",
    "INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('tesorero', 'TESORERIA', 'PGW52REVERSA')",
    "INSERT INTO PRM (USUARIO, APLICACION, PROCESO) VALUES ('tesorero', 'TESORERIA', 'PGW52CONCILIA')",
    "INSERT INTO VSV (NOMBRE, VALOR, TIPO, DESCRIPCION) VALUES ('RPT:DirEnviaPago', 'tesoreria@empresa.example', "
    "'Alfanumerica', 'Direccion que Remite Email de Pagos')",
    "INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('01', 'Banco Uno')",
    "INSERT INTO BCO (BANCO, DESCRIPCION) VALUES ('02', 'Banco del Sur')",
    "INSERT INTO BCU (BANCO, SUCURSAL, DESCRIPCION) VALUES ('01', 'CENTRO', 'Oficina Centro')",
    "INSERT INTO BCU (BANCO, SUCURSAL, DESCRIPCION) VALUES ('02', 'NORTE', 'Oficina Norte')",
    "INSERT INTO BCT (BANCO, SUCURSAL, CTA_BCO, CUENTA, CHEQUE) VALUES ('01', 'CENTRO', '110-22', '11100501', 1000)",
    "INSERT INTO BCT (BANCO, SUCURSAL, CTA_BCO, CUENTA, CHEQUE) VALUES ('02', 'NORTE', '220-33', '11100502', 5000)",
    "INSERT INTO FPF (CODIGO, DESCRIPCION, TIPO) VALUES ('CH', 'Cheque', 'C')",
    "INSERT INTO FPF (CODIGO, DESCRIPCION, TIPO) VALUES ('TR', 'Transferencia', 'T')",
    "INSERT INTO CUE (COMPANIA, CUENTA, NOMCUENTA) VALUES ('EMP01', '23359501', 'Proveedores nacionales')",
    "INSERT INTO CUE (COMPANIA, CUENTA, NOMCUENTA) VALUES ('EMP01', '23359502', 'Servicios por pagar')",
    "INSERT INTO CUE (COMPANIA, CUENTA, NOMCUENTA) VALUES ('EMP01', '11100501', 'Banco Uno cuenta corriente')",
    "INSERT INTO CUE (COMPANIA, CUENTA, NOMCUENTA) VALUES ('EMP01', '11100502', 'Banco del Sur cuenta corriente')",
    "INSERT INTO PRO (IDTERCERO, RAZONSOCIAL, NIT, CUENTA, EMAIL, BANCO, TIPO_CTA) VALUES ('800100200', "
    "'Ferretería El Tornillo S.A.S.', '800.100.200-1', '123-4', 'pagos@tornillo.example', '01', 'D')",
    "INSERT INTO PRO (IDTERCERO, RAZONSOCIAL, NIT, CUENTA, EMAIL, BANCO, TIPO_CTA) VALUES ('900300400', "
    "'Papelería Central Ltda', '900.300.400-7', '456-789', 'tesoreria@papeleria.example; "
    "gerencia@papeleria.example', '02', 'S')",
    "INSERT INTO PRO (IDTERCERO, RAZONSOCIAL, NIT, CUENTA, EMAIL, BANCO, TIPO_CTA) VALUES ('700500600', "
    "'Transportes Rápidos del Valle', '700.500.600-3', '', '', '09', '')",
    "INSERT INTO FCT (CNSFCT, IDTERCERO, N_FACTURA, VR_TOTAL, ACUM_PAG, CUENTA) VALUES ('F-001', '800100200', "
    "'FE-1001', 1500000, 1500000, '23359501')",
    "INSERT INTO FCT (CNSFCT, IDTERCERO, N_FACTURA, VR_TOTAL, ACUM_PAG, CUENTA) VALUES ('F-002', '800100200', "
    "'FE-1002', 800000, 400000, '23359501')",
    "INSERT INTO FCT (CNSFCT, IDTERCERO, N_FACTURA, VR_TOTAL, ACUM_PAG, CUENTA) VALUES ('F-003', '900300400', "
    "'PC-77', 234567.5, 234567.5, '23359501')",
    "INSERT INTO FCT (CNSFCT, IDTERCERO, N_FACTURA, VR_TOTAL, ACUM_PAG, CUENTA) VALUES ('F-004', '700500600', "
    "'TR-5', 90000, 90000, '23359502')",
    "INSERT INTO FCT (CNSFCT, IDTERCERO, N_FACTURA, VR_TOTAL, ACUM_PAG, CUENTA) VALUES ('F-005', '900300400', "
    "'PC-80', 120000, 120000, '23359501')",
    "INSERT INTO FCT (CNSFCT, IDTERCERO, N_FACTURA, VR_TOTAL, ACUM_PAG, CUENTA) VALUES ('F-006', '900300400', "
    "'PC-81', 60000, 60000, '23359502')",
    "INSERT INTO CIG (COMPANIA, CNSCIG, IDTERCERO, FECHA, USUARIO, VALOR, GRUPO) VALUES ('EMP01', "
    "'OP-0001', '800100200', '2026-12-22', 'tesorero', 1900000, 'A')",
    "INSERT INTO CIG (COMPANIA, CNSCIG, IDTERCERO, FECHA, USUARIO, VALOR, GRUPO) VALUES ('EMP01', 'OP-0002', "
    "'900300400', '2026-12-22', 'tesorero', 234567.5, 'A')",
    "INSERT INTO CIG (COMPANIA, CNSCIG, IDTERCERO, FECHA, USUARIO, VALOR, GRUPO, OTRO_BENEF, BENEFICIARIO) VALUES "
    "('EMP01', 'OP-0003', '700500600', '2026-12-22', 'tesorero', 90000, 'B', '1', 'Juan Pérez Gómez')",
    "INSERT INTO CIG (COMPANIA, CNSCIG, IDTERCERO, FECHA, USUARIO, VALOR) VALUES ('EMP01', 'OP-0004', "
    "'900300400', '2026-12-22', 'tesorero', 120000)",
    "INSERT INTO CIG (COMPANIA, CNSCIG, IDTERCERO, FECHA, USUARIO, VALOR) VALUES ('EMP01', 'OP-0005', "
    "'900300400', '2026-12-22', 'tesorero', 60000)",
    "INSERT INTO CIGT (COMPANIA, CNSCIGT, IDTERCERO, FECHA, VALOR) VALUES ('EMP01', 'GL-0001', '900300400', "
    "'2026-12-22', 180000)",
    "INSERT INTO CIGD (CNSCIG, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, VALOR) VALUES ('OP-0001', "
    "'F-001', 'C-1001', 'CH', '01', 'CENTRO', '110-22', 1500000)",
    "INSERT INTO CIGD (CNSCIG, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, VALOR) VALUES ('OP-0001', "
    "'F-002', 'C-1002', 'CH', '01', 'CENTRO', '110-22', 400000)",
    "INSERT INTO CIGD (CNSCIG, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, VALOR) VALUES ('OP-0002', "
    "'F-003', 'C-1003', 'CH', '02', 'NORTE', '220-33', 234567.5)",
    "INSERT INTO CIGD (CNSCIG, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, VALOR) VALUES ('OP-0003', "
    "'F-004', 'C-1004', 'CH', '01', 'CENTRO', '110-22', 90000)",
    "INSERT INTO CIGD (CNSCIG, CNSCIGT, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, VALOR) VALUES "
    "('OP-0004', 'GL-0001', 'F-005', 'C-1005', 'CH', '02', 'NORTE', '220-33', 120000)",
    "INSERT INTO CIGD (CNSCIG, CNSCIGT, CNSFCT, COMPROMISO, FORMAPAGO, BANCO, SUCURSAL, CTA_BCO, VALOR) VALUES "
    "('OP-0005', 'GL-0001', 'F-006', 'C-1006', 'CH', '02', 'NORTE', '220-33', 60000)",
};

}  // namespace

// Returns true when the rows were loaded now or found from before, and false with the reason in
// `error`; on success `error` is left as the caller passed it.
bool load_demo_company(Connection& c, std::string& error) {
  auto check = c.prepare("SELECT 1 FROM PRM WHERE USUARIO = 'tesorero'");
  if (!check) {
    error = c.last_error();
    return false;
  }
  // One PRM row of this user stands for the whole set. The load commits those rows together with
  // the rest, so a load that was rolled back leaves no such row and can be tried again. Sample
  // rows edited or deleted later are not restored while this row remains.
  if (check->step() == Step::Row) return true;  // already loaded
  // Releases the query before the transaction starts, so no open cursor is carried into it.
  check.reset();
  if (!c.begin(30000)) {
    error = c.last_error();
    return false;
  }
  for (const char* sql : kDemo) {
    if (!c.execute(sql)) {
      // The message is copied before the rollback, which is itself a call on the same connection
      // and could replace the last error.
      error = "sample company: " + c.last_error();
      c.rollback();
      return false;
    }
  }
  // Needs the OP-0001 row inserted by the loop above, and runs in the same transaction. Binding
  // the text keeps its line break out of the SQL.
  auto obs = c.prepare("UPDATE CIG SET OBSERVACIONES = ? WHERE CNSCIG = 'OP-0001'");
  if (!obs) {
    error = c.last_error();
    c.rollback();
    return false;
  }
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
  // final "a" would be read as part of \xad. The bytes c3 ad are the UTF-8 form of an accented i.
  obs->bind_text(1, "Pago de diciembre\r\nEntregar en porter\xc3\xad"
                    "a");
  obs->step();
  // The statement is released before the commit, as the query was before the transaction.
  obs.reset();
  if (!c.commit()) {
    error = c.last_error();
    return false;
  }
  return true;
}

}  // namespace pgw52

// Globals of the data module that the caller of the check run sets and the
// run reads or writes, and the settings kept by the system-services library.
#pragma once

#include <string>
#include <vector>

#include "data/records.hpp"

namespace pgw52 {

struct GLO_Globals {
  std::vector<QGCIG_Record> QGCIG;  // selected orders, read by position from 1
  QGCIG_Record QGCIG_ENTRY;         // the current entry of QGCIG
  CStr<100> STRING99;               // first character "0" = posting run
  CStr<21> CIAUSR;                  // company of the user
  Long FECHA = 0;
  Long HORA = 0;
  Long TREG = 0;
  Byte GlobalRequest = 0;
  Byte GlobalResponse = 0;
  std::string CORRIDA;  // the id of the run under way, set when the run starts

  GLO_Globals() {
    STRING99.clear();
    CIAUSR.clear();
    QGCIG_ENTRY.CNS.clear();
    QGCIG_ENTRY.TIPO.clear();
  }
  // Makes entry `position` (from 1) the current entry.
  void get_qgcig(std::size_t position) { QGCIG_ENTRY = QGCIG.at(position - 1); }
  bool individual() const { return same_text(QGCIG_ENTRY.TIPO.view(), "N"); }
};

struct KVT_Settings {
  Str<25> PROCESO;
  Str<12> APLICACION;
  CStr<31> USUARIO;
  Str<9> DESTINO;
  Str<30> SAVPRINTER;
  CStr<31> GENPRINT;
  Str<60> TMPFILE;
  Short NCOPIAS = 1;
  Byte SLCFONT = 0;
  Str<20> TYPEFACE;
  Long FONTSIZE = 0;
  Long FONTCOLOR = 0;
  Long FONTSTYLE = 0;
  Byte LANDSCAPE = 0;

  KVT_Settings() {
    PROCESO.clear();
    APLICACION.clear();
    USUARIO.clear();
    DESTINO.clear();
    SAVPRINTER.clear();
    GENPRINT.clear();
    TMPFILE.clear();
    TYPEFACE.clear();
  }
};

}  // namespace pgw52

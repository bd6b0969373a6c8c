/*
 * Checks how records lie in memory, byte by byte, and what clear_record leaves in them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "data/working.hpp"

using namespace pgw52;

TEST(Layouts, PostingGroupIsPackedAndEachTextKeepsItsTerminatorInItsOwnBytes) {
  static_assert(sizeof(DTO_Record) == 151);
  DTO_Record dto;
  clear_record(DTO_Desc, &dto);
  dto.N_CHEQUE = "CHQ";
  dto.N_CBTE = std::string(25, '9');
  const auto* bytes = reinterpret_cast<const unsigned char*>(&dto);
  // N_CBTE starts at byte 3 and takes 21 bytes, so 20 of the 25 nines stay, byte 23 is the
  // terminator and N_CHEQUE starts at 24.
  EXPECT_EQ(bytes[3 + 19], '9');
  EXPECT_EQ(bytes[3 + 20], 0);  // the 21st byte of N_CBTE
  EXPECT_EQ(std::memcmp(bytes + 24, "CHQ", 4), 0);
  dto.GEN_EGRESO = 44;
  EXPECT_EQ(bytes[0], 44);
}

TEST(Layouts, ClearingARecordBlanksStringsAndZeroesTheRest) {
  RRU_Record rru;
  clear_record(RRU_Desc, &rru);
  EXPECT_EQ(std::string(rru.MENSAJE.b, 1500), std::string(1500, ' '));
  rru.MENSAJE = std::string(1600, 'x');
  EXPECT_EQ(rru.MENSAJE.view(), std::string(1500, 'x'));
  MCH_Record m;
  // A non-zero pattern goes in first, so the zeros found afterwards come from clear_record.
  std::memset(&m, 0x55, sizeof m);
  clear_record(MCH_Desc, &m);
  EXPECT_EQ(m.VALOR.get(), 0.0);
  EXPECT_EQ(m.CUENTA.view(), "");
  EXPECT_EQ(offsetof(MCH_Record, IMPUTACION) + sizeof(m.IMPUTACION), 1218u);
}

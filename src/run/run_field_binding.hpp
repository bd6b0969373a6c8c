// The fields that the check report's controls show, read from the run's
// working data and the record buffers at the moment of each print.
#pragma once

#include "data/working.hpp"
#include "document/check_fields.hpp"
#include "platform/report/field_binding.hpp"
#include "services/data_module.hpp"

namespace pgw52 {

struct ReportFields {
  const DataModule& db;
  const LOC_Record& LOC;
  const CheckDate& RPT;
  const Str<18>& VLRNET;
  const Str<100>& LINMNT1;
  const Str<100>& LINMNT2;
};

class RunFieldBinding final : public FieldBinding {
 public:
  explicit RunFieldBinding(ReportFields f) : f_(f) {}
  FieldValue value(std::string_view field) const override;

 private:
  ReportFields f_;
};

}  // namespace pgw52

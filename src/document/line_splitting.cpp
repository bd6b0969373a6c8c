#include "document/line_splitting.hpp"

#include <string>

namespace pgw52 {

namespace {

constexpr std::size_t kDescriptionSpan = 90;
constexpr std::size_t kObservationWidth = 99;
constexpr char kCarriageReturn = '\r';

// Appends a piece to a description line after the line's trailing blanks.
void append_piece(Str<100>& line, std::string_view piece) {
  std::string text(line.clipped());
  text += piece;
  line = text;  // cut to 100 characters
}

// One observation line as stored: trailing blanks removed, at most 99
// characters, empty when it starts with a control character.
std::string_view observation_line(std::string_view text) {
  text = clip(text);
  text = text.substr(0, std::min(text.size(), kObservationWidth));
  if (text.empty() || static_cast<unsigned char>(text[0]) < ' ') return "";
  return text;
}

}  // namespace

void PARTIR_DESCRIPCION(const Str<255>& DESCRIPCION, std::array<Str<100>, 10>& DESCRIPCION2) {
  for (auto& line : DESCRIPCION2) line.clear();
  const std::string_view T = DESCRIPCION.clipped();
  if (T.size() <= kDescriptionSpan) {
    DESCRIPCION2[0] = T;
    return;
  }
  // Positions count from 1 in the whole of T; piece s..p ends with its comma.
  std::size_t k = 1;
  std::size_t s = 1;
  for (;;) {
    const std::size_t comma = T.find(',', s - 1);
    if (comma == std::string_view::npos) {
      append_piece(DESCRIPCION2[k - 1], T.substr(s - 1));
      return;
    }
    const std::size_t p = comma + 1;
    // A description of 255 characters reaches line 3 at most.
    while (p > kDescriptionSpan * k && k < DESCRIPCION2.size()) ++k;
    append_piece(DESCRIPCION2[k - 1], T.substr(s - 1, p - s + 1));
    s = p + 1;
    if (s > T.size()) return;
  }
}

void CONTAR_ENTERS(std::string_view observaciones, Long& ENTERS) {
  const std::string_view text = clip(observaciones);
  ENTERS = 0;
  std::size_t s = 0;
  for (std::size_t p; (p = text.find(kCarriageReturn, s)) != std::string_view::npos; s = p + 2) ++ENTERS;
}

void PARTIR_OBSERVACIONES(std::string_view observaciones, Long& ENTERS, std::array<CStr<100>, 10>& OBSERVACIONES) {
  CONTAR_ENTERS(observaciones, ENTERS);
  const std::string_view text = clip(observaciones);
  const std::size_t lines = std::size_t(ENTERS) + 1;
  std::size_t s = 0;
  for (std::size_t i = 0; i < OBSERVACIONES.size(); ++i) {
    if (i >= lines) {
      OBSERVACIONES[i].clear();
      continue;
    }
    const std::string_view from = s < text.size() ? text.substr(s) : std::string_view("");
    const std::size_t p = from.find(kCarriageReturn);  // none on the last line
    OBSERVACIONES[i] = observation_line(from.substr(0, p));
    s += (p == std::string_view::npos ? from.size() : p) + 2;
  }
}

}  // namespace pgw52

/*
 * Keeps, between runs, which file and face index serve a family, weight and slant, and the
 * measures of each face. The text file also records the state of each path and environment
 * variable that the findings rest on. Reading compares those states with the present ones, and a
 * single difference rejects the whole cache. A caller reads the cache, looks findings up, adds
 * what it had to work out, names the dependencies with depend_on and writes. Lookups are linear
 * searches.
 */
#include "platform/report/font_file_cache.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.hpp"

namespace pgw52 {
namespace {

// A file whose first line differs is refused, so a change to the line format needs a new text
// here. The closing line shows that the file was not cut short.
constexpr const char* kHeader = "pgw52 font files 2";
constexpr const char* kEnd = "end";

// The state of a path as the cache records it: "-" when it is not there.
std::string path_state(const std::string& path) {
  struct stat st {};
  // A missing path has a state too, so a directory or file that appears later also invalidates the
  // cache.
  if (::stat(path.c_str(), &st) != 0) return "-";
  // Inode, modification time and size, as in "812:1700000000.5:4096". A file replaced by renaming
  // another over it shows in the inode even when time and size agree. States are only compared for
  // equality, so the nanoseconds need no padding.
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
}

// The leading "=" keeps a variable set to nothing ("=") apart from one that is not set ("-"), and
// a value of "-" becomes "=-".
std::string variable_state(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string("=") + value : "-";
}

// A text the line format can carry: no tab, no line end.
bool plain(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

// Empty fields are kept, and even an empty line yields one field, so read may look at the first
// field without a check.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The text has to be a number to its end: "12x" is refused and leaves out unchanged.
bool to_int(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  out = int(v);
  return true;
}

// The measures as one field of numbers, each the bits of its double in
// hexadecimal: read back, exactly the double that was written, and quickly.
constexpr int kMeasureCount = 6 + 1 + 2 * 256;

// The order of the numbers is the format: read_measures takes them back in the same order, so a
// new measure must go into both and into kMeasureCount. As an example, 1.0 is written as
// 3ff0000000000000.
std::string measures_text(const FontFileCache::Measures& m) {
  std::string out;
  char number[40];
  auto put = [&](double v) {
    if (!out.empty()) out += ' ';
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const auto written = std::to_chars(number, number + sizeof number, bits, 16);
    out.append(number, written.ptr);
  };
  for (double v : {m.units_per_em, m.ascent, m.descent, m.avg_width, m.digit_width, m.ink}) put(v);
  put(m.lining_figures ? 1 : 0);
  for (double v : m.advance) put(v);
  for (double v : m.ink_right) put(v);
  return out;
}

// Accepts exactly kMeasureCount numbers with one blank between neighbours and nothing after the
// last. The measures are assigned only once all have been read, so a refused text leaves m
// untouched.
bool read_measures(const std::string& text, FontFileCache::Measures& m) {
  double values[kMeasureCount];
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < kMeasureCount; ++i) {
    if (i > 0 && (at == end || *at++ != ' ')) return false;
    std::uint64_t bits = 0;
    const auto read = std::from_chars(at, end, bits, 16);
    if (read.ec != std::errc()) return false;
    std::memcpy(&values[i], &bits, sizeof bits);
    at = read.ptr;
  }
  if (at != end) return false;
  const double* v = values;
  m.units_per_em = *v++, m.ascent = *v++, m.descent = *v++, m.avg_width = *v++, m.digit_width = *v++, m.ink = *v++;
  m.lining_figures = *v++ != 0;
  for (double& a : m.advance) a = *v++;
  for (double& r : m.ink_right) r = *v++;
  return true;
}

}  // namespace

// A relative XDG_CACHE_HOME is passed over in favour of HOME. With neither usable the path is
// empty, which read and write both answer with false, so the program goes on without a cache.
std::string FontFileCache::default_path() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/pgw52/fonts";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/pgw52/fonts";
  return "";
}

// The old contents are dropped first, and the lines are gathered in a separate object that is
// taken over only at the end. After a false result the cache is therefore empty, never half
// filled.
bool FontFileCache::read(const std::string& path) {
  entries_.clear();
  measured_.clear();
  paths_.clear();
  variables_.clear();
  if (path.empty()) return false;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  FontFileCache taken;
  bool whole = false;
  while (std::getline(in, line)) {
    if (line == kEnd) {
      whole = true;
      break;
    }
    const std::vector<std::string> f = split_tabs(line);
    if (f[0] == "P" && f.size() == 3) {
      // One changed path is enough to reject everything, since a new or altered file could change
      // which font serves any family. These lines must come before the F and M lines, which look
      // their file up among the paths taken so far.
      if (path_state(f[1]) != f[2]) return false;
      taken.paths_.push_back(f[1]);
    } else if (f[0] == "V" && f.size() == 3) {
      if (variable_state(f[1]) != f[2]) return false;
      taken.variables_.push_back(f[1]);
    } else if (f[0] == "F" && f.size() == 6) {
      Entry e;
      e.family = f[1];
      e.location.file = f[5];
      if (!to_int(f[2], e.weight) || !to_int(f[3], e.slant) || !to_int(f[4], e.location.index)) return false;
      // A file found is recorded with its state too; one not recorded is not trusted.
      if (std::find(taken.paths_.begin(), taken.paths_.end(), e.location.file) == taken.paths_.end()) return false;
      taken.entries_.push_back(std::move(e));
    } else if (f[0] == "M" && f.size() == 4) {
      Measured m;
      m.face.file = f[1];
      if (!to_int(f[2], m.face.index) || !read_measures(f[3], m.measures)) return false;
      // Measures hold only for the file they were taken from, so its state must have been checked
      // above as well.
      if (std::find(taken.paths_.begin(), taken.paths_.end(), m.face.file) == taken.paths_.end()) return false;
      taken.measured_.push_back(std::move(m));
    } else {
      // An unknown kind of line or a wrong number of fields means the file cannot be relied on, so
      // nothing is skipped.
      return false;
    }
  }
  if (!whole) return false;
  *this = std::move(taken);
  return true;
}

std::optional<FontFileCache::Location> FontFileCache::find(const std::string& family, int weight, int slant) const {
  for (const Entry& e : entries_)
    if (e.weight == weight && e.slant == slant && e.family == family) return e.location;
  return std::nullopt;
}

// An entry with the same family, weight and slant is replaced, so find, which returns the first
// match, gives the latest location.
void FontFileCache::add(const std::string& family, int weight, int slant, const Location& location) {
  for (Entry& e : entries_)
    if (e.weight == weight && e.slant == slant && e.family == family) {
      e.location = location;
      return;
    }
  entries_.push_back({family, weight, slant, location});
}

// The pointer goes into the vector of measures: adding a face or reading again may leave it
// dangling, so it should be used or copied before that.
const FontFileCache::Measures* FontFileCache::measures(const std::string& file, int index) const {
  for (const Measured& m : measured_)
    if (m.face.index == index && m.face.file == file) return &m.measures;
  return nullptr;
}

void FontFileCache::add(const Location& face, const Measures& measures) {
  for (Measured& m : measured_)
    if (m.face.index == face.index && m.face.file == face.file) {
      m.measures = measures;
      return;
    }
  measured_.push_back({face, measures});
}

// Replaces the earlier lists rather than adding to them. The font files found need not be named,
// since write adds them itself.
void FontFileCache::depend_on(std::vector<std::string> paths, std::vector<std::string> variables) {
  paths_ = std::move(paths);
  variables_ = std::move(variables);
}

bool FontFileCache::write(const std::string& path) const {
  if (path.empty() || paths_.empty()) return false;  // what the findings depend on is not known
  // The files of the entries and measures join the dependencies, because read refuses an F or M
  // line whose file has no P line. Sorting brings repeats together for unique, so each path is
  // written once.
  std::vector<std::string> paths = paths_;
  for (const Entry& e : entries_) paths.push_back(e.location.file);
  for (const Measured& m : measured_) paths.push_back(m.face.file);
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

  std::ostringstream out;
  out << kHeader << '\n';
  for (const std::string& p : paths) {
    // This also covers the file names in the F lines below, as those files are all in this list.
    // The state is taken now, at writing, not when the font was found.
    if (!plain(p)) return false;
    out << "P\t" << p << '\t' << path_state(p) << '\n';
  }
  for (const std::string& v : variables_) {
    const std::string state = variable_state(v);
    // The state holds the variable's value, which may itself contain a tab or a line end and would
    // break the line.
    if (!plain(v) || !plain(state)) return false;
    out << "V\t" << v << '\t' << state << '\n';
  }
  for (const Entry& e : entries_) {
    if (!plain(e.family)) return false;
    out << "F\t" << e.family << '\t' << e.weight << '\t' << e.slant << '\t' << e.location.index << '\t'
        << e.location.file << '\n';
  }
  for (const Measured& m : measured_) {
    if (!plain(m.face.file)) return false;
    out << "M\t" << m.face.file << '\t' << m.face.index << '\t' << measures_text(m.measures) << '\n';
  }
  out << kEnd << '\n';
  const std::string text = out.str();

  std::error_code ec;
  const std::filesystem::path target(path);
  // The error code only keeps this from throwing; if the directory cannot be made, the write below
  // fails and the result is false.
  std::filesystem::create_directories(target.parent_path(), ec);
  // A cache read by other runs meanwhile: written whole, then renamed onto
  // the old one; a lost cache is only built again, so it is not flushed.
  return write_whole_file(path, text, {.temporary = path + ".XXXXXX", .unnamed = false, .flush = false}) == 0;
}

}  // namespace pgw52

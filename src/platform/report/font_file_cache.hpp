// The font files the report's faces were found in, kept between runs in a
// small file, so that a run whose faces are all known opens those files and
// never reads the whole font configuration.
//
// The file also records the state (inode, modification time, size, or
// absence) of every path and the value of every environment variable the
// finding depended on: the font configuration's files and folders, the font
// folders, the font files themselves. When any of them differs the file is
// taken as stale and nothing of it is used. A file that is missing, stale,
// unreadable or not of this form is as good as none, and one that cannot be
// written is not written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pgw52 {

class FontFileCache {
 public:
  struct Location {
    std::string file;
    int index = 0;  // of the face in its file
  };
  // What measuring a face's file gives, in its font units (as LoadedFace holds it).
  struct Measures {
    double units_per_em = 0, ascent = 0, descent = 0, avg_width = 0, digit_width = 0, ink = 0;
    bool lining_figures = false;
    double advance[256] = {}, ink_right[256] = {};
  };

  // $XDG_CACHE_HOME/pgw52/fonts (~/.cache when XDG_CACHE_HOME is unset or
  // relative); empty when there is no home either.
  static std::string default_path();

  // Takes the file at `path` when it is whole and every state it records
  // still holds; otherwise the cache stays empty. Returns whether it was taken.
  bool read(const std::string& path);

  // The file of a family (as fontconfig names it) at a fontconfig weight and slant.
  std::optional<Location> find(const std::string& family, int weight, int slant) const;
  void add(const std::string& family, int weight, int slant, const Location& location);

  // The measures of a face of a font file, kept with the file's state.
  const Measures* measures(const std::string& file, int index) const;
  void add(const Location& face, const Measures& measures);

  // What the findings depend on: the paths whose state is recorded (the
  // files found are added by themselves) and the environment variables.
  void depend_on(std::vector<std::string> paths, std::vector<std::string> variables);

  // Writes the cache to `path` whole (a new file renamed over the old one),
  // making its folder when needed. Returns false, writing nothing, when it cannot.
  bool write(const std::string& path) const;

 private:
  struct Entry {
    std::string family;
    int weight, slant;
    Location location;
  };
  struct Measured {
    Location face;
    Measures measures;
  };
  std::vector<Entry> entries_;
  std::vector<Measured> measured_;
  std::vector<std::string> paths_, variables_;
};

}  // namespace pgw52

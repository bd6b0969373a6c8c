/*
 * Checks how a destination word typed by a user or held in a padded field becomes a kind of
 * output, and what that kind then does. Parsing does not fail: a word it cannot place gives the
 * printer kind with known() false, so callers need both answers to tell a real printer choice from
 * a typing error.
 */
#include "data/destination.hpp"

#include <gtest/gtest.h>

namespace pgw52 {
namespace {

TEST(Destination, WordIsReadByTheDeviceChoicesRules) {
  struct Case {
    const char* word;
    DestinationKind kind;
    bool known;
  };
  // Trailing blanks are dropped and case is ignored, except for "Disco". "impresora" and
  // "Imprsora" give the same kind and differ only in known().
  const Case cases[] = {
      {"Disco", DestinationKind::Disk, true},
      {"Disco    ", DestinationKind::Disk, true},  // KVT:DESTINO is blank-padded
      {"disco", DestinationKind::Printer, false},  // "Disco" only in its exact case
      {"DISCO", DestinationKind::Printer, false},
      {"archivo", DestinationKind::File, true},
      {"METAFILE ", DestinationKind::Metafile, true},
      {"eMail", DestinationKind::Email, true},
      {"impresora", DestinationKind::Printer, true},
      {"Imprsora", DestinationKind::Printer, false},
      {" Email", DestinationKind::Printer, false},  // a leading blank counts
      {"", DestinationKind::Printer, false},
  };
  for (const Case& c : cases) {
    const Destination d = Destination::parse(c.word);
    EXPECT_EQ(d.kind(), c.kind) << '"' << c.word << '"';
    EXPECT_EQ(d.known(), c.known) << '"' << c.word << '"';
  }
  // The word keeps the case it was typed in and loses only its padding.
  EXPECT_EQ(Destination::parse("metafile   ").word(), "metafile");
}

TEST(Destination, WhatEachDestinationDoes) {
  struct Case {
    const char* word;
    bool to_file, copies, notices;
  };
  // "Archivo" prints to no file here although its kind is File; only "Disco" does.
  for (const Case& c :
       {Case{"Impresora", false, false, false}, Case{"Disco", true, false, false}, Case{"Archivo", false, false, false},
        Case{"MetaFile", false, true, false}, Case{"Email", false, true, true}, Case{"Otro", false, false, false}}) {
    const Destination d = Destination::parse(c.word);
    EXPECT_EQ(d.prints_to_file(), c.to_file) << c.word;
    EXPECT_EQ(d.keeps_page_copies(), c.copies) << c.word;
    EXPECT_EQ(d.sends_notices(), c.notices) << c.word;
  }
}

TEST(Destination, EveryOfferedWordIsKnownAsItself) {
  const std::vector<std::string> expected{"Impresora", "Disco", "Archivo", "MetaFile", "Email"};
  ASSERT_EQ(destination_words(), expected);
  for (const std::string& w : destination_words()) EXPECT_TRUE(Destination::parse(w).known()) << w;
}

}  // namespace
}  // namespace pgw52

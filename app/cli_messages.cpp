/*
 * Turns what the command line parser says, in its help and in its errors, into the program's
 * language, and supplies the check for whole-number options. Help is translated by walking the
 * tree of commands and giving each the same formatter. Errors are translated by matching the
 * parser's finished English sentence against an ordered table, so both depend on the exact wording
 * of the parser. The number check writes its refusal in English as well, and that sentence goes
 * through the same table.
 */
#include "cli_messages.hpp"

#include <memory>
#include <fmt/args.h>

#include <regex>

#include "platform/messages.hpp"
#include "config/usage_text.hpp"

namespace pgw52::app {

using namespace pgw52::config;

namespace {

// The parser's words for the kinds of values ("TEXT", "INT in [1 - 9]"), in
// the program's language; the values it lists stay as they are.
class OwnWordsFormatter : public CLI::Formatter {
 public:
  // Lets the parser build its text first and then replaces whole words in it. The word boundaries
  // keep the pattern for INT from matching inside UINT, and the one for TEXT from matching inside
  // TEXTO.
  std::string make_option_opts(const CLI::Option* option) const override {
    static const std::vector<std::pair<std::regex, const char*>> words = {
        {std::regex("\\bTEXT\\b"), N_("TEXTO")},   {std::regex("\\bINT\\b"), N_("ENTERO")},
        {std::regex("\\bUINT\\b"), N_("NATURAL")}, {std::regex("\\bFLOAT\\b"), N_("NÚMERO")},
        {std::regex("\\bFILE\\b"), N_("ARCHIVO")}, {std::regex("\\bDIR\\b"), N_("CARPETA")},
        {std::regex(" in \\["), N_(" en [")},
    };
    std::string text = CLI::Formatter::make_option_opts(option);
    for (const auto& [english, msgid] : words) text = std::regex_replace(text, english, tr(msgid));
    return text;
  }
};

// Works down from the given command to all its descendants. The root has no parent and so gets no
// subcommand heading.
void put_in_own_language(CLI::App& app, const std::shared_ptr<OwnWordsFormatter>& formatter) {
  app.formatter(formatter);
  if (app.get_parent()) app.group(tr("Subcomandos"));
  if (CLI::Option* help = app.get_help_ptr()) help->description(tr("Muestra esta ayuda y termina"));
  // Only options still in the parser's default group are moved; a group set by hand keeps its
  // name.
  for (CLI::Option* option : app.get_options())
    if (option->get_group() == "Options") option->group(tr("Opciones"));
  // The empty filter asks for all subcommands. Called with no argument, get_subcommands would
  // return only those already parsed, which before parsing is none.
  for (CLI::App* sub : app.get_subcommands({})) put_in_own_language(*sub, formatter);
}

}  // namespace

void use_own_language(CLI::App& app) {
  auto formatter = std::make_shared<OwnWordsFormatter>();
  formatter->label("Usage", tr("Uso"));
  formatter->label("OPTIONS", tr("OPCIONES"));
  formatter->label("SUBCOMMAND", tr("SUBCOMANDO"));
  formatter->label("SUBCOMMANDS", tr("SUBCOMANDOS"));
  formatter->label("Positionals", tr("Argumentos"));
  formatter->label("REQUIRED", tr("OBLIGATORIO"));
  formatter->label("Needs", tr("Necesita"));
  formatter->label("Excludes", tr("Excluye"));
  formatter->label("Env", tr("Entorno"));
  put_in_own_language(app, formatter);
}

namespace {

// The parser's English sentence and the program's own message for it; the
// groups of the sentence go into the message as {0}, {1}, ...
struct Sentence {
  std::regex english;
  const char* msgid;
};

// The first match wins, so a narrow sentence must stand before a wider one: if "(.*) is required"
// came first, "A subcommand is required" would be reported as "falta A subcommand". A message may
// use the groups in another order or leave some out, but must not number one that its pattern
// lacks. The table is built once, on first use.
const std::vector<Sentence>& sentences() {
  static const std::vector<Sentence> all = {
      {std::regex("The following arguments? (?:was|were) not expected: (.*)"), N_("argumentos no esperados: {0}")},
      {std::regex("A subcommand is required"), N_("falta un subcomando")},
      {std::regex("Requires at least (\\d+) subcommands"), N_("se necesitan al menos {0} subcomandos")},
      {std::regex("(.*) is required"), N_("falta {0}")},
      {std::regex("(.*): Value (.*) is not a decimal number from (-?\\d+) to (-?\\d+)"),
       N_("{0}: {1} no es un número entero de {2} a {3}")},
      {std::regex("(.*): Value (.*) not in range (.*) to (.*)"), N_("{0}: el valor {1} no está entre {2} y {3}")},
      {std::regex("(.*): (.*) not in \\{(.*)\\}"), N_("{0}: {1} no es uno de {2}")},
      {std::regex("(.*): File does not exist: (.*)"), N_("{0}: no existe el archivo {1}")},
      {std::regex("(.*): File is actually a directory: (.*)"), N_("{0}: {1} es una carpeta, no un archivo")},
      {std::regex("(.*): Failed parsing (.*) as a (.*)"), N_("{0}: {1} no es un valor válido")},
      {std::regex("(.*): Value (.*) could not be converted"), N_("{0}: {1} no es un valor válido")},
      {std::regex("Could not convert: (.*) = (.*)"), N_("{0}: {1} no es un valor válido")},
      {std::regex("The value (.*) is not an allowed value for (.*)"), N_("{1}: {0} no es un valor permitido")},
      {std::regex("(.*): too many inputs for a flag"), N_("{0}: una opción sin valor no lleva valores")},
      {std::regex("(.*) was given a disallowed flag override"), N_("{0}: una opción sin valor no lleva valores")},
      {std::regex("(.*): Should be true/false or a number"), N_("{0}: debe ser true/false o un número")},
      {std::regex("Expected exactly (\\d+) arguments? to (.*), got (\\d+)"),
       N_("{1} lleva {0} valores, se dieron {2}")},
      {std::regex("Expected at least (\\d+) arguments? to (.*), got (\\d+)"),
       N_("{1} lleva al menos {0} valores, se dieron {2}")},
      {std::regex("(.*): (\\d+) required (.*) missing"), N_("{0}: le falta su valor")},
      {std::regex("(.*) excludes (.*)"), N_("{0} no va junto con {1}")},
      {std::regex("(.*) requires (.*)"), N_("{0} necesita {1}")},
  };
  return all;
}

}  // namespace

// An empty string returned from the check means the value is accepted, and other text is the
// refusal. The wording must stay in step with the table above: --copies 40000 is refused with the
// range 1 to 32767, and the table picks both limits out of the sentence.
CLI::Validator decimal_number(DecimalRange range) {
  auto check = [range](std::string& text) -> std::string {
    const auto n = parse_decimal(text, range);
    if (!n)
      return "Value " + quoted_input(text) + " is not a decimal number from " + std::to_string(range.min) + " to " +
             std::to_string(range.max);
    // The rewritten text reaches the conversion only when the validator is attached with
    // transform; check would work on a copy and drop the change.
    text = std::to_string(*n);
    return {};
  };
  return {check, "in [" + std::to_string(range.min) + " - " + std::to_string(range.max) + "]"};
}

// Never fails to give a text: a sentence no pattern covers is passed on in English behind a
// general prefix.
std::string parse_error_text(const CLI::ParseError& e) {
  const std::string english = e.what();
  std::smatch m;
  for (const Sentence& s : sentences()) {
    // The pattern has to cover the whole sentence, so extra words before or after it mean no
    // match.
    if (!std::regex_match(english, m, s.english)) continue;
    fmt::dynamic_format_arg_store<fmt::format_context> values;
    // Starts at 1 because m[0] is the whole sentence; group 1 thus becomes {0}. The number of
    // groups varies by pattern, hence a store filled at run time.
    for (std::size_t i = 1; i < m.size(); ++i) values.push_back(m[i].str());
    return fmt::vformat(tr(s.msgid), values);
  }
  return trf("argumentos no válidos: {}", english);
}

}  // namespace pgw52::app

/*
 * Turns a command line into one call of a command function and its outcome into an exit status. A
 * table of commands and their options sets up the CLI11 parser; once the words are parsed, the
 * option texts are checked and converted into one Arguments value, from which a dispatcher picks
 * what the command takes. Parsing has to come first, because the queries for unknown words, help
 * and the chosen command read the state it leaves in the parser. Bad input throws Failure at the
 * point where it is found, and Run alone turns exceptions into a message on err and status 1.
 */
#include <charconv>
#include <cmath>
#include <new>

#include <CLI/CLI.hpp>

#include "linebase/bases/commands.h"
#include "linebase/bases/input_base.h"
#include "linebase/cli/help.h"
#include "linebase/cli/linebase.h"
#include "linebase/formats/commands.h"
#include "linebase/report/commands.h"
#include "linebase/view/commands.h"
#include "platform/number_text.h"
#include "platform/quoted_text.h"

namespace linebase {
namespace {

// The options each command takes; those that take a value end in '='.
struct CommandOptions {
  std::string_view command;
  // Names stand without their leading dashes; the CommandLine constructor adds "--" and strips the
  // '='.
  std::vector<std::string_view> options;
};

// CommandLine registers what stands here, and RunCommand has to know the same names: a command
// listed here without a branch there would parse, do nothing and end with status 0. The string
// views point at literals, so they stay valid for the whole run.
const std::vector<CommandOptions>& KnownOptions() {
  static const std::vector<CommandOptions> known = {
      {"info", {"map", "drawing", "json"}},
      {"dump", {"map", "drawing", "lines="}},
      {"export", {"map", "drawing", "format=", "window=", "codes=", "lines="}},
      {"import",
       {"map", "drawing", "code-field=", "code=", "overwrite", "header-block=", "control-points=", "layer="}},
      {"compare",
       {"map", "drawing", "json", "ellipsoid=", "projection=", "tolerance=", "window=", "codes=", "lines="}},
      {"view", {"map", "drawing", "ellipsoid=", "projection=", "tolerance="}},
      {"preview", {"map", "drawing", "json", "projection=", "tolerances="}},
      {"split", {"map", "drawing", "window=", "codes=", "lines=", "overwrite"}},
      {"merge", {"map", "drawing", "overwrite"}},
  };
  return known;
}

// Holds the options of all commands together; those the given command does not have keep their
// defaults. Some fields serve several commands: compare.json also carries --json of info and
// preview, and import.overwrite also carries --overwrite of split and merge.
struct Arguments {
  std::vector<std::string> positional;
  std::optional<Variant> variant;
  std::optional<LineRange> lines;
  std::optional<std::string> format;
  ImportOptions import;
  CompareOptions compare;
  DrawingPart part;
  std::vector<std::string> tolerances;
  bool help = false;
};

// Accepts the text only if the number uses all of it: "12" gives 12, while "12a", an empty text, a
// leading space or plus sign, and a value beyond 64 bits give nullopt. A minus sign is read, so
// callers check the range themselves.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The first dash divides the text: "5-9" is 5 to 9, "5" is 5 to 5, and "5-" runs from 5 to
// INT64_MAX. "-5" is refused because the part before its dash is empty, and "3--1" because its
// last line reads as -1, below the first.
LineRange ParseLineRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  LineRange range;
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  if (dash == std::string_view::npos) {
    first = last = WholeNumber(text);
  } else {
    first = WholeNumber(text.substr(0, dash));
    last =
        dash + 1 == text.size() ? std::optional<std::int64_t>(INT64_MAX) : WholeNumber(text.substr(dash + 1));
  }
  if (!first || !last || *first < 1 || *last < *first) {
    throw Failure("--lines takes A-B, A or A- with whole line numbers 1 <= A <= B, not \"" +
                  std::string(text) + "\"");
  }
  range.first = *first;
  range.last = *last;
  return range;
}

// Numbers separated by commas, each one that text reads.
template <typename T>
std::optional<std::vector<T>> NumberList(std::string_view text) {
  std::vector<T> numbers;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma, comma is npos and the count is huge, which substr cuts to the end
    // of the text. After a trailing comma start equals the text's size, which substr still allows,
    // so one more, empty piece goes to ParseNumberText.
    const std::optional<T> number = platform::ParseNumberText<T>(text.substr(start, comma - start));
    // One unreadable piece rejects the whole list, so a caller never gets part of it.
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) return numbers;
    start = comma + 1;
  }
}

PlotBox ParseWindow(std::string_view text) {
  const std::optional<std::vector<double>> corners = NumberList<double>(text);
  PlotBox window;
  if (corners && corners->size() == 4) {
    window.Add((*corners)[0], (*corners)[1]);
    window.Add((*corners)[2], (*corners)[3]);
  }
  // The size is looked at only once corners is known to hold a list. Writing the comparison as a
  // negated "less than" also refuses NaN, for which each comparison is false. The widths are
  // tested because finite corners can still overflow: from -1e308 to 1e308 the difference is
  // infinite.
  if (!corners || corners->size() != 4 || !(window.min_x < window.max_x && window.min_y < window.max_y) ||
      !std::isfinite(window.max_x - window.min_x) || !std::isfinite(window.max_y - window.min_y)) {
    throw Failure(
        "--window takes two corners X0,Y0,X1,Y1 (longitude, latitude in a map base) of a box that is "
        "wider and higher than 0, not \"" +
        std::string(text) + "\"");
  }
  return window;
}

// Keeps the codes in the order given, duplicates included.
std::vector<float> ParseCodes(std::string_view text) {
  const std::optional<std::vector<float>> codes = NumberList<float>(text);
  if (!codes)
    throw Failure("--codes takes line codes separated by commas (5,12,450), not \"" + std::string(text) +
                  "\"");
  return *codes;
}

// Thrown when the program's --help comes; the words before it tell whether
// it is asked for or follows a word that is no command.
struct ProgramHelpAsked {};

// The command line as CLI11 reads it: one subcommand a command, each with its
// own --help and options, and "help COMMAND". Unknown words are kept (not
// refused by CLI11) so that the messages name them in linebase's words.
class CommandLine {
 public:
  CommandLine() {
    // Called without a name, this removes CLI11's built-in help flag, so that the flags added
    // below decide what --help does.
    app_.set_help_flag();
    app_.allow_extras();
    app_.require_subcommand(0, 1);  // a later command name is a word of the first command
    // The callback runs as soon as the flag is met, not after the whole line is parsed, so Unknown
    // then holds just the words that came before it. ProgramHelpAsked is no CLI::ParseError and
    // passes through the handlers in Parse up to Run.
    app_.add_flag_callback("-h,--help", [] { throw ProgramHelpAsked{}; })->trigger_on_parse();
    help_ = app_.add_subcommand("help");
    help_->set_help_flag();
    help_->prefix_command();  // every word after help is its own
    for (const CommandOptions& entry : KnownOptions()) {
      CLI::App* command = app_.add_subcommand(std::string(entry.command));
      command->set_help_flag();
      // Unknown options of a command end up in its remaining words, where Read finds them and
      // names the first.
      command->allow_extras();
      command->add_flag("-h,--help");
      for (std::string_view option : entry.options) {
        // "lines=" becomes the option --lines with a value, "map" the plain flag --map.
        const bool takes_value = option.back() == '=';
        const std::string name =
            "--" + std::string(takes_value ? option.substr(0, option.size() - 1) : option);
        if (takes_value) {
          command->add_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        } else {
          command->add_flag(name);
        }
      }
      // All commands fill the same vector, which cannot mix their words because at most one of
      // them is parsed.
      command->add_option("arguments", positional_);
    }
  }

  void Parse(const std::vector<std::string>& words) {
    // CLI11's parse of a vector takes the words from its back, so it expects them in reverse
    // order.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
      app_.parse(reversed);
    } catch (const CLI::ArgumentMismatch& mismatch) {
      // The only mismatch of an option that takes one text: none left for it.
      const std::string message = mismatch.what();
      // The empty filter asks for all subcommands, parsed or not. The colon in the comparison
      // keeps a name from matching a longer one: a message starting "--codes:" is not taken for
      // --code.
      for (const CLI::App* command : app_.get_subcommands({})) {
        for (const CLI::Option* option : command->get_options()) {
          const std::string name = option->get_name();
          if (message.rfind(name + ":", 0) == 0) throw Failure(name + " needs a value");
        }
      }
      throw Failure(message);
    } catch (const CLI::ParseError& error) {
      throw Failure(error.what());
    }
  }

  // The words before the first command that are none.
  std::vector<std::string> Unknown() const { return Extras(app_); }
  const CLI::App* HelpCommand() const { return help_->parsed() ? help_ : nullptr; }
  // The pointer belongs to app_ and is valid only as long as this CommandLine. Null means that no
  // command was given, or only help.
  const CLI::App* Command() const {
    for (const CLI::App* command : app_.get_subcommands()) {
      if (command != help_) return command;
    }
    return nullptr;
  }

  // Converts and checks the options of the parsed command. This happens before RunCommand looks at
  // the help flag, so "dump --lines x --help" reports the bad range instead of printing the help.
  Arguments Read(const CLI::App& command) const {
    const std::string name = command.get_name();
    if (const std::vector<std::string> unknown = Extras(command); !unknown.empty()) {
      throw Failure("unknown option " + unknown[0] + " for " + name + "; see linebase " + name + " --help");
    }
    // Null both for an option the command does not have and for one not given, which lets the code
    // below ask for each option whatever the command is.
    const auto option = [&](std::string_view option_name) -> const CLI::Option* {
      const CLI::Option* found = command.get_option_no_throw("--" + std::string(option_name));
      return found != nullptr && found->count() > 0 ? found : nullptr;
    };
    const auto value = [&](std::string_view option_name) -> std::optional<std::string> {
      const CLI::Option* found = option(option_name);
      if (found == nullptr) return std::nullopt;
      // The results can hold the text of each repetition; the last one is taken, in line with
      // TakeLast. There is at least one, since option returns only options with a count above 0.
      return found->results().back();
    };
    Arguments arguments;
    arguments.positional = positional_;
    arguments.help = option("help") != nullptr;
    for (const Variant variant : {Variant::kMap, Variant::kDrawing}) {
      const CLI::Option* flag = option(VariantName(variant));
      if (flag == nullptr) continue;
      Flag(*flag);
      if (arguments.variant && *arguments.variant != variant)
        throw Failure("give --map or --drawing, not both");
      arguments.variant = variant;
    }
    if (const std::optional<std::string> lines = value("lines")) arguments.lines = ParseLineRange(*lines);
    arguments.part.lines = arguments.lines;
    if (const std::optional<std::string> window = value("window"))
      arguments.part.window = ParseWindow(*window);
    if (const std::optional<std::string> codes = value("codes")) arguments.part.codes = ParseCodes(*codes);
    if (const std::optional<std::string> field = value("code-field")) {
      if (field->empty()) throw Failure("--code-field needs a property name");
      arguments.import.code_field = *field;
    }
    if (const std::optional<std::string> code = value("code")) {
      const std::optional<float> number = platform::ParseNumberText<float>(*code);
      // A number that parses but that StorableAsMbf refuses gets the same message as a text that
      // is no number.
      if (!number || !StorableAsMbf(*number)) throw Failure("--code needs a number, not \"" + *code + "\"");
      arguments.import.code = *number;
    }
    if (const CLI::Option* overwrite = option("overwrite")) {
      Flag(*overwrite);
      arguments.import.overwrite = true;
    }
    arguments.import.header_block = value("header-block");
    arguments.import.control_points = value("control-points");
    arguments.import.layer = value("layer");
    arguments.format = value("format");
    if (const CLI::Option* json = option("json")) {
      Flag(*json);
      arguments.compare.json = true;
    }
    arguments.compare.reading.variant = arguments.variant;
    arguments.compare.reading.ellipsoid = value("ellipsoid");
    arguments.compare.reading.projection = value("projection");
    arguments.compare.reading.tolerance = value("tolerance");
    // Copied only here because lines, window and codes must all be set in part before compare
    // takes them over.
    arguments.compare.part = arguments.part;
    if (const std::optional<std::string> tolerances = value("tolerances")) {
      for (std::size_t start = 0;;) {
        const std::size_t comma = tolerances->find(',', start);
        // The tolerances stay text and empty pieces are kept: "1,,2" gives "1", "" and "2".
        arguments.tolerances.push_back(tolerances->substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    return arguments;
  }

 private:
  // The words CLI11 kept aside, without the "--" that ends the options.
  static std::vector<std::string> Extras(const CLI::App& app) {
    std::vector<std::string> words = app.remaining();
    std::erase(words, "--");
    return words;
  }

  // A flag given a value (--map=x) keeps the value as its result.
  static void Flag(const CLI::Option& flag) {
    // A bare flag has the result "true" for each time it is given, so repeating it passes.
    for (const std::string& result : flag.results()) {
      if (result != "true") throw Failure(flag.get_name() + " takes no value");
    }
  }

  CLI::App app_{"", "linebase"};
  // Owned by app_; kept so that Command can tell help from the real commands.
  CLI::App* help_ = nullptr;
  // Filled by CLI11 during Parse through the reference that each command's "arguments" option
  // holds.
  std::vector<std::string> positional_;
};

// Both bounds are inclusive.
void ExpectPositional(const Arguments& arguments, std::size_t fewest, std::size_t most,
                      std::string_view usage) {
  const std::size_t count = arguments.positional.size();
  if (count < fewest || count > most) throw Failure("usage: " + std::string(usage) + " (see --help)");
}

void RunCommand(platform::FileSystem& files, const std::string& command, const Arguments& arguments,
                std::ostream& out, std::ostream& err) {
  // Comes before the counts of positional words, so "dump --help" works without a BASE. The
  // dereference relies on CommandHelp having a text for each name in KnownOptions.
  if (arguments.help) {
    out << *CommandHelp(command);
    return;
  }
  const std::vector<std::string>& positional = arguments.positional;
  if (command == "info") {
    ExpectPositional(arguments, 1, 1, "linebase info BASE [--json] [--map|--drawing]");
    InfoOptions options;
    options.json = arguments.compare.json;
    options.map_distance = Wgs84Distance();
    Info(files, positional[0], arguments.variant, out, options);
  } else if (command == "dump") {
    ExpectPositional(arguments, 1, 1, "linebase dump BASE [--lines A-B] [--map|--drawing]");
    Dump(files, positional[0], arguments.variant, arguments.lines, out);
  } else if (command == "export") {
    ExpectPositional(arguments, 2, 2, "linebase export BASE OUT [OPTIONS]");
    Export(files, positional[0], positional[1], arguments.format, arguments.variant, out, err,
           arguments.part);
  } else if (command == "import") {
    ExpectPositional(arguments, 2, 2, "linebase import IN BASE --map|--drawing [OPTIONS]");
    // Import alone insists on a variant; the other commands pass the optional on as it is.
    if (!arguments.variant) {
      throw Failure("import needs --map (longitude, latitude in degrees) or --drawing (x, y)");
    }
    ImportOptions options = arguments.import;
    options.variant = *arguments.variant;
    Import(files, positional[0], positional[1], options, out, err);
  } else if (command == "compare") {
    ExpectPositional(arguments, 2, 3, "linebase compare BEFORE AFTER [OUT.svg] [OPTIONS]");
    CompareOptions options = arguments.compare;
    if (positional.size() == 3) options.svg = positional[2];
    Compare(files, positional[0], positional[1], options, out);
  } else if (command == "view") {
    ExpectPositional(arguments, 2, 3, "linebase view BEFORE [AFTER] OUT.html [OPTIONS]");
    // With three words the middle one is AFTER; with two there is none. OUT is the last word
    // either way.
    const std::optional<std::string> after =
        positional.size() == 3 ? std::optional<std::string>(positional[1]) : std::nullopt;
    View(files, positional[0], after, positional.back(), arguments.compare.reading, out);
  } else if (command == "preview") {
    ExpectPositional(arguments, 1, 1, "linebase preview BASE [--projection FILE] --tolerances T1,T2,...");
    PreviewOptions options;
    options.variant = arguments.variant;
    options.tolerances = arguments.tolerances;
    options.projection = arguments.compare.reading.projection;
    options.json = arguments.compare.json;
    Preview(files, positional[0], options, out);
  } else if (command == "split") {
    ExpectPositional(arguments, 2, 2,
                     "linebase split BASE OUT --window X0,Y0,X1,Y1 | --codes LIST | --lines A-B");
    Split(files, positional[0], positional[1], arguments.part, arguments.variant, arguments.import.overwrite,
          out, err);
  } else if (command == "merge") {
    ExpectPositional(arguments, 2, SIZE_MAX, "linebase merge A [B ...] OUT [--overwrite]");
    // The last word is the output and those before it are the inputs: "merge a b out" merges a and
    // b. The minimum of two words leaves at least one input.
    const std::vector<std::string> bases(positional.begin(), positional.end() - 1);
    Merge(files, bases, positional.back(), arguments.variant, arguments.import.overwrite, out, err);
  }
}

// Only the first word counts, so "help dump --json" prints the help of dump.
std::string_view HelpOf(const std::vector<std::string>& words) {
  if (words.empty()) return ProgramHelp();
  const std::optional<std::string_view> help = CommandHelp(words[0]);
  if (!help) throw Failure("no command " + words[0] + "; see linebase --help");
  return *help;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, platform::FileSystem& files, std::ostream& out,
        std::ostream& err) {
  try {
    if (arguments.empty()) {
      err << ProgramHelp();
      return 1;
    }
    // Declared outside the inner try so that its state can still be asked after ProgramHelpAsked
    // has cut the parsing short.
    CommandLine line;
    try {
      line.Parse(arguments);
    } catch (const ProgramHelpAsked&) {
      // "linebase --help" prints the help and returns 0. In "linebase foo --help" the word foo is
      // already kept as unknown, so control goes on to the check below, which reports it.
      if (line.Unknown().empty()) {
        out << ProgramHelp();
        return 0;
      }
    }
    if (const std::vector<std::string> unknown = line.Unknown(); !unknown.empty()) {
      throw Failure("no command " + unknown[0] + "; see linebase --help");
    }
    if (const CLI::App* help = line.HelpCommand()) {
      out << HelpOf(help->remaining());
      return 0;
    }
    const CLI::App* command = line.Command();
    if (command == nullptr) throw Failure("no command given; see linebase --help");
    RunCommand(files, command->get_name(), line.Read(*command), out, err);
    // Flushing first makes a failed write of buffered text show in the stream's state; without it
    // the check below could pass and the run would return 0 for an incomplete report.
    out.flush();
    if (!out) throw Failure("cannot write the report: " + SystemReasonNow());
    return 0;
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, from which bad_alloc derives,
    // and it writes a fixed text rather than building a quoted one.
    err << "linebase: out of memory\n";
  } catch (const std::exception& failure) {
    // A command's Failure, a failure of the files (platform::RunFailure),
    // or one of the libraries: its text is the message, with the control
    // bytes of what it quotes escaped.
    err << "linebase: " << platform::QuotedText(failure.what()) << '\n';
  }
  // Reached only from the handlers above, as each path through the try block returns or throws.
  return 1;
}

}  // namespace linebase

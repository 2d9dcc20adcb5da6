/*
 * Runs one command line from its words to an exit status. The parser is built from a table of
 * commands and options, reads the words once, and is then asked in turn for unknown words, a help
 * request and the command; the command's options become an Arguments value, which RunCommand
 * checks and passes to the function that does the work. Errors travel as exceptions up to Run,
 * which prints one message and returns 1. A new option needs an entry in the table and a place in
 * Read, and a new command also a branch in RunCommand.
 */
#include <charconv>
#include <new>

#include <CLI/CLI.hpp>

#include "linebase/commands.h"
#include "linebase/input_base.h"
#include "linebase/linebase.h"
#include "platform/console.h"

namespace linebase {
namespace {

// The options each command takes; those that take a value end in '='.
struct CommandOptions {
  std::string_view command;
  std::vector<std::string_view> options;
};

// Built once, at the first call. The trailing '=' only marks an option that takes a value; the
// constructor of CommandLine strips it before the name is registered.
const std::vector<CommandOptions>& KnownOptions() {
  static const std::vector<CommandOptions> known = {
      {"info", {"map", "drawing"}},
      {"dump", {"map", "drawing", "lines="}},
      {"export", {"map", "drawing", "format="}},
      {"import",
       {"map", "drawing", "code-field=", "code=", "overwrite", "header-block=", "control-points=", "layer="}},
      {"compare", {"map", "drawing", "json", "ellipsoid=", "projection="}},
  };
  return known;
}

// An empty optional means that the option was not given. The variants inside import and compare
// are not set while reading; RunCommand copies them over from variant.
struct Arguments {
  std::vector<std::string> positional;
  std::optional<Variant> variant;
  std::optional<LineRange> lines;
  std::optional<std::string> format;
  ImportOptions import;
  CompareOptions compare;
  bool help = false;
};

// The whole text must be the number: for "12x" the reading stops at the x, which is not the end,
// and nothing is returned. Empty text, a leading blank or plus sign and a value too large for 64
// bits give nothing too; a minus sign is accepted, so callers check the range.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// "5" gives 5 to 5, "5-9" gives 5 to 9, and "5-" runs from 5 to the largest 64-bit number, that
// is, to the end. "-5" has no text before its dash and "9-5" runs backwards, so both are refused.
LineRange ParseLineRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  LineRange range;
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  if (dash == std::string_view::npos) {
    first = last = WholeNumber(text);
  } else {
    first = WholeNumber(text.substr(0, dash));
    last = dash + 1 == text.size() ? std::optional<std::int64_t>(INT64_MAX) : WholeNumber(text.substr(dash + 1));
  }
  if (!first || !last || *first < 1 || *last < *first) {
    throw Failure("--lines takes A-B, A or A- with whole line numbers 1 <= A <= B, not \"" + std::string(text) +
                  "\"");
  }
  range.first = *first;
  range.last = *last;
  return range;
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
    // Takes away CLI11's built-in help, which would come out of parse as a ParseError and be
    // reported as a failure.
    app_.set_help_flag();
    app_.allow_extras();
    app_.require_subcommand(0, 1);  // a later command name is a word of the first command
    // Throws the moment the flag is read, so that just the words before it have been kept by then;
    // Run decides by them.
    app_.add_flag_callback("-h,--help", [] { throw ProgramHelpAsked{}; })->trigger_on_parse();
    help_ = app_.add_subcommand("help");
    help_->set_help_flag();
    help_->prefix_command();  // every word after help is its own
    for (const CommandOptions& entry : KnownOptions()) {
      CLI::App* command = app_.add_subcommand(std::string(entry.command));
      command->set_help_flag();
      command->allow_extras();
      // An ordinary flag: it stops nothing, and Read passes it on as Arguments::help.
      command->add_flag("-h,--help");
      for (std::string_view option : entry.options) {
        const bool takes_value = option.back() == '=';
        const std::string name = "--" + std::string(takes_value ? option.substr(0, option.size() - 1) : option);
        if (takes_value) {
          // The last of repeated options wins: "--code 1 --code 2" gives 2. Parse also counts on
          // this, as it takes an ArgumentMismatch for a missing value and not for a repetition.
          command->add_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        } else {
          command->add_flag(name);
        }
      }
      // All commands fill the same vector. Their words cannot mix, since at most one command is
      // accepted in a parse.
      command->add_option("arguments", positional_);
    }
  }

  void Parse(const std::vector<std::string>& words) {
    // CLI11's parse for a vector expects the words last to first and uses the vector up, hence the
    // reversed copy.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
      // Must stand before the ParseError it derives from, or the clearer message would never be
      // made.
      app_.parse(reversed);
    } catch (const CLI::ArgumentMismatch& mismatch) {
      // The only mismatch of an option that takes one text: none left for it.
      const std::string message = mismatch.what();
      // The empty filter gives all defined commands, not only those parsed, which is what the call
      // without arguments in Command gives.
      for (const CLI::App* command : app_.get_subcommands({})) {
        for (const CLI::Option* option : command->get_options()) {
          const std::string name = option->get_name();
          // The colon keeps a name from matching a longer one: a message on "--code-field" does
          // not start with "--code:".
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
  const CLI::App* Command() const {
    for (const CLI::App* command : app_.get_subcommands()) {
      if (command != help_) return command;
    }
    return nullptr;
  }

  // Expects the command that Command returned after Parse. Unknown options are refused before
  // anything else, so they fail even beside --help.
  Arguments Read(const CLI::App& command) const {
    const std::string name = command.get_name();
    if (const std::vector<std::string> unknown = Extras(command); !unknown.empty()) {
      throw Failure("unknown option " + unknown[0] + " for " + name + "; see linebase " + name + " --help");
    }
    const auto option = [&](std::string_view option_name) -> const CLI::Option* {
      // An option the command does not have gives null, just like one not given, so the code below
      // can ask for every command's options without knowing which command it reads.
      const CLI::Option* found = command.get_option_no_throw("--" + std::string(option_name));
      return found != nullptr && found->count() > 0 ? found : nullptr;
    };
    const auto value = [&](std::string_view option_name) -> std::optional<std::string> {
      const CLI::Option* found = option(option_name);
      if (found == nullptr) return std::nullopt;
      return found->results().back();
    };
    Arguments arguments;
    arguments.positional = positional_;
    arguments.help = option("help") != nullptr;
    // Relies on VariantName giving the very names of the two flags. Repeating one flag is
    // harmless; giving both fails at the second.
    for (const Variant variant : {Variant::kMap, Variant::kDrawing}) {
      const CLI::Option* flag = option(VariantName(variant));
      if (flag == nullptr) continue;
      Flag(*flag);
      if (arguments.variant && *arguments.variant != variant) throw Failure("give --map or --drawing, not both");
      arguments.variant = variant;
    }
    if (const std::optional<std::string> lines = value("lines")) arguments.lines = ParseLineRange(*lines);
    if (const std::optional<std::string> field = value("code-field")) {
      if (field->empty()) throw Failure("--code-field needs a property name");
      arguments.import.code_field = *field;
    }
    if (const std::optional<std::string> code = value("code")) {
      const std::optional<float> number = platform::ParseNumberText<float>(*code);
      // A text that reads as a number is still refused, with the same message, when StorableAsMbf
      // rejects its value.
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
    arguments.compare.ellipsoid = value("ellipsoid");
    arguments.compare.projection = value("projection");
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
    for (const std::string& result : flag.results()) {
      if (result != "true") throw Failure(flag.get_name() + " takes no value");
    }
  }

  CLI::App app_{"", "linebase"};
  // Owned by app_, like every subcommand, and valid as long as it.
  CLI::App* help_ = nullptr;
  std::vector<std::string> positional_;
};

void ExpectPositional(const Arguments& arguments, std::size_t fewest, std::size_t most, std::string_view usage) {
  const std::size_t count = arguments.positional.size();
  if (count < fewest || count > most) throw Failure("usage: " + std::string(usage) + " (see --help)");
}

void RunCommand(platform::FileSystem& files, const std::string& command, const Arguments& arguments,
                std::ostream& out, std::ostream& err) {
  // Comes before the words are counted, so that "info --help" works without a base.
  if (arguments.help) {
    out << *CommandHelp(command);
    return;
  }
  const std::vector<std::string>& positional = arguments.positional;
  if (command == "info") {
    ExpectPositional(arguments, 1, 1, "linebase info BASE [--map|--drawing]");
    Info(files, positional[0], arguments.variant, out);
  } else if (command == "dump") {
    ExpectPositional(arguments, 1, 1, "linebase dump BASE [--lines A-B] [--map|--drawing]");
    Dump(files, positional[0], arguments.variant, arguments.lines, out);
  } else if (command == "export") {
    ExpectPositional(arguments, 2, 2, "linebase export BASE OUT [--format DRIVER] [--map|--drawing]");
    Export(files, positional[0], positional[1], arguments.format, arguments.variant, err);
  } else if (command == "import") {
    ExpectPositional(arguments, 2, 2, "linebase import IN BASE --map|--drawing [OPTIONS]");
    // Here the variant must be given; the other commands pass it on as an optional that may be
    // empty.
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
    options.variant = arguments.variant;
    Compare(files, positional[0], positional[1], options, out);
  }
}

// Only the first word after help counts, and none at all asks for the program's own help.
std::string_view HelpOf(const std::vector<std::string>& words) {
  if (words.empty()) return ProgramHelp();
  const std::optional<std::string_view> help = CommandHelp(words[0]);
  if (!help) throw Failure("no command " + words[0] + "; see linebase --help");
  return *help;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, platform::FileSystem& files, std::ostream& out, std::ostream& err) {
  try {
    if (arguments.empty()) {
      err << ProgramHelp();
      return 1;
    }
    // Declared outside the inner try, because its kept words are still needed after the parse was
    // broken off by --help.
    CommandLine line;
    try {
      line.Parse(arguments);
    } catch (const ProgramHelpAsked&) {
      // "linebase --help" prints the help and returns 0. In "linebase foo --help" a word came
      // first, so control falls through to the check below, which reports that there is no command
      // foo.
      if (line.Unknown().empty()) {
        out << ProgramHelp();
        return 0;
      }
    }
    if (const std::vector<std::string> unknown = line.Unknown(); !unknown.empty()) {
      throw Failure("no command " + unknown[0] + "; see linebase --help");
    }
    // Must precede the question for the command: Command skips help, and a plain "linebase help"
    // would end as no command given.
    if (const CLI::App* help = line.HelpCommand()) {
      out << HelpOf(help->remaining());
      return 0;
    }
    const CLI::App* command = line.Command();
    if (command == nullptr) throw Failure("no command given; see linebase --help");
    RunCommand(files, command->get_name(), line.Read(*command), out, err);
    // Output may still sit in the buffer; flushing before the test brings a failed write to light,
    // which would otherwise end with status 0.
    out.flush();
    if (!out) throw Failure("cannot write the report: " + SystemReasonNow());
    return 0;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, to give a fixed text instead of the
    // library's own wording.
    err << "linebase: out of memory\n";
  } catch (const std::exception& failure) {
    // A command's Failure, a failure of the files (platform::RunFailure),
    // or one of the libraries: its text is the message.
    err << "linebase: " << failure.what() << '\n';
  }
  return 1;
}

}  // namespace linebase

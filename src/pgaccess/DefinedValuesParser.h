#pragma once
// The substitutions a query window makes in its text before running it: values named by DEFINE
// lines replace their &&name references, and every remaining &name macro gets a value the user
// is asked for.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {

class TDefinedValuesParser {
public:
    /// name, value
    using TDefinition = std::pair<std::string, std::string>;

    /// Collects the DEFINE lines of a script: every "DEFINE.*" match of a line (letter case as
    /// written) with its blanks around "=" removed is split into words as a command line is; the
    /// words after the first are name=value definitions.
    void CollectDefines(const std::string& script);
    const std::vector<TDefinition>& Definitions() const { return FDefinitions; }

    /// The script with each &&name reference whose name is defined (names compared without regard
    /// to letter case) replaced by the value; the script unchanged without definitions.
    std::string ApplyDefines(const std::string& script) const;

    /// The script without its DEFINE lines (lines starting with DEFINE after blanks), which are
    /// directions to this program and would fail on the server; other lines keep their place.
    static std::string RemoveDefineLines(const std::string& script);

    /// The names of the &name macros of the script in order of first appearance, outside string
    /// constants, quoted names and comments; "&&" and "&" before a non-letter are no macros.
    static std::vector<std::string> FindMacros(const std::string& script);
    /// The script with every &name macro replaced by its value (macros without a value stay).
    static std::string ApplyMacros(const std::string& script, const std::vector<TDefinition>& values);

    /// Asks for a macro's value; empty when cancelled. Unset, every macro gets the empty text.
    std::function<std::string(const std::string& name)> AskMacroValue;

    /// The whole substitution as a run makes it: defines collected and applied, DEFINE lines
    /// removed, and a value asked for every macro.
    std::string Substitute(const std::string& script);

private:
    std::vector<TDefinition> FDefinitions;
};

/// The words of a text split as a command line is: separated by characters 1 to 32; a part in
/// double quotes belongs to its word without the quotes; pairs of double quotes before a word
/// are skipped.
std::vector<std::string> SplitParamWords(const std::string& text);

} // namespace kestrin

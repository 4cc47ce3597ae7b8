// The SQL script splitter over any text.
#include "FuzzOptions.h"
#include "pgaccess/SqlScriptSplitter.h"

#include <exception>

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    try {
        std::size_t length = 0;
        std::size_t total = 0;
        for (const auto& statement : SplitSqlScript(script)) {
            // Statements are separate pieces of the script, trimmed, none of them blank.
            length += statement.size();
            if (statement.empty() || length > script.size())
                __builtin_trap();
            total += fuzz::Touch(statement);
        }
        fuzz::Keep(total);
    } catch (const std::exception&) {
    }
    return 0;
}

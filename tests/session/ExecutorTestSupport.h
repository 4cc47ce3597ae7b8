#pragma once
// Whole session runs over text files into real tables: sessions written as files, a log outputer
// on a log file, a batch outputer that records its calls, and helpers for the log lines.

#include "app/Log.h"
#include "session/BatchOutputer.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/DestTestSupport.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/IterativeConverter.h"
#include "session/Outputer.h"
#include "session/SessionClassInit.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace kestrin::test {

/// The lines from the first one equal to `first` to the end.
inline std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& first) {
    const auto at = std::find(lines.begin(), lines.end(), first);
    return {at, lines.end()};
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// "id,name" and one line per id.
inline std::string Csv(int from, int to) {
    std::string text = "id,name\n";
    for (int id = from; id <= to; ++id) {
        text += std::to_string(id) + ",n" + std::to_string(id) + "\n";
    }
    return text;
}

/// Keeps every call of the executor, one text per call.
class TRecordingBatchOutputer : public TBatchOutputer {
public:
    std::vector<std::string> Calls;
    void SetCurrentItem(const std::string& name) override { Calls.push_back("item " + name); }
    void SetItemStatus(const std::string& status) override { Calls.push_back("status " + status); }
    void SetItemRecords(int64_t n) override { Calls.push_back("records " + std::to_string(n)); }
    void SetItemDest(const std::string& name) override { Calls.push_back("dest " + name); }
    void StartBatch() override { Calls.push_back("start"); }
    void SetItemTotal(int64_t n) override { Calls.push_back("total " + std::to_string(n)); }
    void FinishBatch(int64_t n) override { Calls.push_back("finish " + std::to_string(n)); }
    void ShowBatchMessage(const std::string& text) override { Calls.push_back("message " + text); }
};

class ExecutorTest : public test::TDestDatabaseTest {
protected:
    void SetUp() override {
        TDestDatabaseTest::SetUp();
        RegisterSessionClasses();
        Exec("CREATE TABLE " + Table("t") + " (id integer PRIMARY KEY, name text)");
        LogFile = Dir.File("run.log");
    }

    /// The keys every test session shares: a comma-separated source with a header row into "t".
    std::string CommonKeys() const {
        return "SourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=" + Schema +
               "\r\nDestTable=t\r\nLoadType=0\r\nDestFields=id###|name###\r\n";
    }
    std::string SingleSession(const std::string& source, const std::string& extra = "") {
        const std::string path = Dir.File("single.ldr");
        WriteFile(path,
                  "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                      source + "\r\n" + CommonKeys() + extra);
        return path;
    }
    /// A folder session over the folder "in" holding the given files.
    std::string FolderSession(const std::vector<std::pair<std::string, std::string>>& files) {
        std::filesystem::create_directories(Dir.File("in"));
        for (const auto& [name, content] : files) {
            WriteFile(Dir.File("in/" + name), content);
        }
        const std::string path = Dir.File("folder.ldm");
        WriteFile(
            path,
            "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                Dir.File("in") + "\r\nFilter=*.csv\r\n" + CommonKeys());
        return path;
    }

    std::unique_ptr<TConvertSession> Load(const std::string& path) {
        return SessionFactory.LoadConvertSession(path);
    }

    /// Runs the session with a log outputer on LogFile; returns Execute's result.
    bool Run(TConvertSession& session, TBatchOutputer* batch = nullptr) {
        Outputer.FileName = LogFile;
        Executor.SetSession(session);
        Executor.SetOutputer(Outputer);
        Executor.SetBatchOutputer(batch);
        return Executor.Execute();
    }

    TFerroltSessionObjectFactory SessionFactory;
    TLogConvertOutputer Outputer;
    TConvertSessionExecutor Executor;
    std::string LogFile;
};

} // namespace kestrin::test

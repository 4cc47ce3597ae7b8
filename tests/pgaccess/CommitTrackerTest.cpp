// Units of work whose connection is lost while they are on their way: each is applied exactly
// once, whether it had committed before the answer was lost or not.

#include "pgaccess/CommitTracker.h"

#include "app/Settings.h"
#include "pgaccess/DBConnection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrin {
namespace {

using namespace kestrin::test;

class CommitTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UsePgTestServer(Connection);
        Connection.Connect();
        Table = "ct_" + std::to_string(::getpid());
        Connection.Pg().Exec("DROP TABLE IF EXISTS " + Table);
        Connection.Pg().Exec("CREATE TABLE " + Table + " (id integer)");
    }
    void TearDown() override {
        if (!Connection.Connected()) {
            Connection.Reopen();
        }
        Connection.Pg().Exec("DROP TABLE IF EXISTS " + Table);
    }
    long Count() {
        auto other = ConnectTestDatabase();
        return std::stol(other->Pg().Exec("SELECT count(*) FROM " + Table).Value(0, 0));
    }
    TDBConnection Connection;
    std::string Table;
    TReconnectPolicy Quick{3, 0, 0};
};

// The session ends itself: after the insert has committed (the answer is what is lost), or
// before the commit. Either way the row is there once and Run returns normally.
TEST_F(CommitTrackerTest, WorkInFlightWhenTheConnectionDiesIsAppliedOnce) {
    for (const bool committedFirst : {true, false}) {
        SCOPED_TRACE(committedFirst ? "committed before the loss" : "lost before the commit");
        Connection.Pg().Exec("TRUNCATE " + Table);
        TCommitTracker tracker(Connection, Quick);
        int runs = 0;
        int reconnects = 0;
        tracker.OnReconnected = [&](TPgConnection&) { ++reconnects; };
        tracker.Run([&](TPgConnection& pg) {
            ++runs;
            pg.Exec("INSERT INTO " + Table + " VALUES (1)");
            if (runs == 1) {
                if (committedFirst) {
                    pg.Exec("COMMIT");
                }
                pg.Exec("SELECT pg_terminate_backend(pg_backend_pid())");
            }
        });
        tracker.Close();
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(runs, committedFirst ? 1 : 2);
        EXPECT_EQ(reconnects, committedFirst ? 0 : 1);
        // The connection is usable again, outside any transaction.
        EXPECT_EQ(PQtransactionStatus(Connection.Pg().Handle()), PQTRANS_IDLE);
    }
}

// A refused statement rolls its unit back and leaves the connection ready for the next unit.
TEST_F(CommitTrackerTest, RefusedWorkIsRolledBackAndTheNextUnitRuns) {
    TCommitTracker tracker(Connection, Quick);
    EXPECT_THROW(tracker.Run([&](TPgConnection& pg) {
        pg.Exec("INSERT INTO " + Table + " VALUES (1)");
        pg.Exec("SELECT 1/0");
    }),
                 EPgError);
    tracker.Run([&](TPgConnection& pg) { pg.Exec("INSERT INTO " + Table + " VALUES (2)"); });
    tracker.Close();
    EXPECT_EQ(Count(), 1);
}

// A connection that cannot be opened again ends with EConnectionLost naming the transaction
// whose outcome is unknown.
TEST_F(CommitTrackerTest, ConnectionThatCannotBeReopenedRaisesConnectionLost) {
    TCommitTracker tracker(Connection, Quick);
    int tries = 0;
    Connection.ReopenHook = [&tries] {
        ++tries;
        throw std::runtime_error("server gone");
    };
    try {
        tracker.Run([&](TPgConnection& pg) { pg.Exec("SELECT pg_terminate_backend(pg_backend_pid())"); });
        FAIL() << "no EConnectionLost";
    } catch (const EConnectionLost& lost) {
        EXPECT_NE(lost.TransactionId(), 0);
        EXPECT_NE(std::string(lost.what()).find("Reconnecting failed 3 times: server gone"),
                  std::string::npos)
            << lost.what();
    }
    EXPECT_EQ(tries, 3);
    Connection.ReopenHook = nullptr;
}

} // namespace
} // namespace kestrin

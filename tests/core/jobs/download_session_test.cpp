/*
 * Runs DownloadSession against a local test server and checks how each job ends. addJob builds
 * jobs from catalogue entries that point at the server, and start launches the workers. QueueHost
 * queues every worker event so that the test thread runs them in runUntil until a condition holds.
 * The tests cover three cases: checking files against a listed SHA-256 sum, a throw injected on a
 * worker thread through the host's first event, and a close while a transfer is stalled. TearDown
 * releases the server and then runs events until no TDownload is alive, so every test must leave
 * the session able to finish its workers.
 */
#include "core/catalogue/store_trust.h"
#include "core/common/owner_calls.h"
#include "core/download/uDownload.h"
#include "core/jobs/download_session.h"
#include "platform/sha256.h"
#include "support/download_server.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the hex SHA-256 of a body, in the form the sum list pairs with each file name.
std::string sumOf(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finishHex();
}

// A host without a GUI: worker events queue for the test's thread, which runs them.
class QueueHost final : public DownloadSessionHost {
  public:
    // The exchange lets only one worker meet the fault, even when several report at once. When the
    // fault throws, the call is never queued, so that worker's event never reaches `calls`.
    void callOnOwnerThread(const std::function<void()>& call) override {
        // On the worker's thread: the first event of the run meets the fault instead.
        if (faultPending.exchange(false)) {
            fault();
        }
        calls.call(call);
    }
    // Views without a line leave lastLine as it was, so it holds the last line any view carried.
    void draw(const RunView& view) override {
        if (view.line) {
            lastLine = *view.line;
        }
    }
    // Does nothing, so hand-over pauses cost the tests no time.
    void pauseWithEvents(std::chrono::milliseconds) override {}
    bool ending() override { return false; }
    // Counts hand-overs; the tests expect exactly one for a run that finishes, and none after a
    // close.
    void startInstallation() override { ++installationsStarted; }
    void releaseWaitingWorkers() override { calls.release(); }

    // Runs the workers' events until `done`, for at most a loaded machine's while.
    void runUntil(const std::function<bool()>& done) {
        // runUntil returns at the deadline too, so a run that never ends shows up as failed
        // expectations instead of a hung test.
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        calls.runUntil([&] { return done() || std::chrono::steady_clock::now() > giveUp; }, 20ms);
    }

    OwnerCalls calls;
    // Set before the run starts; thrown once, on the thread of the worker that reports first.
    std::function<void()> fault;
    // Atomic because the test thread sets it while worker threads read and clear it.
    std::atomic<bool> faultPending{false};
    std::string lastLine;
    int installationsStarted = 0;
};

class DownloadSessionTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        // Ends with "/" because the tests build file paths as folder plus name.
        folder = sandbox.path("dl") + "/";
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The server is released before draining, and events then run until LiveCount reaches zero
        // or 30 s pass.
        server.release();
        host.runUntil([] { return TDownload::LiveCount() == 0; });
    }
    // The entry's name and exe name are both the file name. The reference stays in `jobs`, which
    // the session is given.
    TInstallJob& addJob(const std::string& path, const std::string& file) {
        TCatalogEntry entry;
        entry.Name = file;
        entry.DownloadUrl = server.url(path);
        entry.ExeName = file;
        TInstallJob& job = jobs.append();
        FillApplicationJob(job, entry);
        return job;
    }

    test::DownloadServer server;
    JobList jobs;
    // The session receives these three counters together and updates them; the tests read the
    // totals afterwards.
    std::int32_t total = 0, completed = 0, installTotal = 0;
    QueueHost host;
    std::string folder;
};

TEST_F(DownloadSessionTest, DownloadsChecksTheListedSumsAndHandsOverOnce) {
    const std::string good = test::DownloadServer::Body(30000, 1);
    const std::string tampered = test::DownloadServer::Body(30000, 2);
    const std::string unlisted = test::DownloadServer::Body(30000, 3);
    server.setFile("good.exe", good);
    server.setFile("tampered.exe", tampered);
    server.setFile("unlisted.exe", unlisted);
    // tampered.exe is listed with good.exe's sum, so its own bytes do not match; unlisted.exe has
    // no line at all.
    server.setFile("bdzal12.sha256",
                   sumOf(good) + "  good.exe\n" + sumOf(good) + "  tampered.exe\n");
    addJob("/file/good.exe", "good.exe");
    addJob("/file/tampered.exe", "tampered.exe");
    addJob("/file/unlisted.exe", "unlisted.exe");

    // No keys are given, so the catalogue is treated as unsigned.
    StoreTrust unsignedTrust({}, sandbox.path("state.json"), {});
    DownloadSession session(jobs, {total, completed, installTotal}, host, {.handOverPause = 0ms});
    session.start({&unsignedTrust, server.url("/file/bdzal12.json"), sandbox.path("c.json")},
                  folder);
    // Waits for both the hand-over and the end of every download, since a failing job may end
    // after the hand-over is triggered.
    host.runUntil([&] { return host.installationsStarted > 0 && TDownload::LiveCount() == 0; });

    EXPECT_EQ(host.installationsStarted, 1);
    EXPECT_EQ(host.lastLine, std::string(DownloadRun::kAllDownloadedLine));
    EXPECT_EQ(jobs.at(0).Status, JobStatus::Downloaded);
    EXPECT_EQ(jobs.at(0).CheckNote, TDownload::kVerifiedNote);
    EXPECT_EQ(jobs.at(1).Status, JobStatus::Failed);
    // A refused file is not left in the download folder.
    EXPECT_FALSE(fs::exists(folder + "tampered.exe"));
    // An unsigned catalogue's list vouches for what it names; it does not refuse the rest.
    EXPECT_EQ(jobs.at(2).Status, JobStatus::Downloaded);
    EXPECT_TRUE(jobs.at(2).CheckNote.empty());
    // Only the two downloaded jobs count; the refused one is in neither the total nor the
    // completed count.
    EXPECT_EQ(total, 2);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(installTotal, 2);
    // Every worker has ended and its job's Worker pointer is cleared.
    for (auto& job : jobs) {
        EXPECT_EQ(job->Worker, nullptr);
    }
}

// Whatever a worker's thread meets, expected or not, ends its own job as "ERROR" with a
// Spanish reason; the other download completes and the run hands over, as it would have.
TEST_F(DownloadSessionTest, AFailureOnAWorkerThreadFailsItsJobAndTheRunGoesOn) {
    const struct {
        const char* what;
        std::function<void()> fault;
        const char* message;
    } cases[] = {
        {"no memory", [] { throw std::bad_alloc(); }, "No hay memoria suficiente"},
        {"not an exception", [] { throw 7; }, "Error inesperado"},
        {"logic error", [] { throw std::out_of_range("vector"); }, "Error inesperado: vector"},
    };
    server.setFile("a.exe", test::DownloadServer::Body(30000, 1));
    server.setFile("b.exe", test::DownloadServer::Body(30000, 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        jobs.clear();
        total = completed = installTotal = 0;
        host.installationsStarted = 0;
        // Clears the previous case's files so that they cannot pass for this case's downloads.
        fs::remove_all(folder);
        fs::create_directories(folder);
        addJob("/file/a.exe", "a.exe");
        addJob("/file/b.exe", "b.exe");
        host.fault = c.fault;
        // Armed after the fault is set, so a worker never finds it pending with no function.
        host.faultPending = true;
        DownloadSession session(jobs, {total, completed, installTotal}, host,
                                {.handOverPause = 0ms});
        // With an empty trust setup there is no catalogue or sum list; the files are downloaded
        // without a check.
        session.start({}, folder);
        host.runUntil([&] { return host.installationsStarted > 0 && TDownload::LiveCount() == 0; });

        EXPECT_FALSE(host.faultPending);
        EXPECT_EQ(host.installationsStarted, 1);
        // Which job meets the fault depends on which worker reports first, so the failed job is
        // found by its status.
        const bool firstFailed = jobs.at(0).Status == JobStatus::Failed;
        const TInstallJob& failed = jobs.at(firstFailed ? 0 : 1);
        const TInstallJob& done = jobs.at(firstFailed ? 1 : 0);
        EXPECT_EQ(failed.Status, JobStatus::Failed);
        EXPECT_EQ(failed.DownloadError, c.message);
        EXPECT_EQ(done.Status, JobStatus::Downloaded);
        // The job that failed is left out of the counts, leaving one of one.
        EXPECT_EQ(total, 1);
        EXPECT_EQ(completed, 1);
    }
}

TEST_F(DownloadSessionTest, TheCloseEndsAStalledDownloadWithoutHandingOver) {
    server.setFile("slow.exe", test::DownloadServer::Body(50000, 4));
    TInstallJob& job = addJob("/stall/slow.exe", "slow.exe");
    // closeWait of zero makes close end the workers without waiting for them to finish.
    DownloadSession session(jobs, {total, completed, installTotal}, host,
                            {.handOverPause = 0ms, .closeWait = 0ms});
    session.start({}, folder);
    // Waits until the server has seen the transfer begin, so the job has a live worker to end.
    host.runUntil([&] { return !server.transfers("/stall/slow.exe").empty(); });
    ASSERT_NE(job.Worker, nullptr);

    // close works without the test running any more events: on return, no download is alive and
    // the job's worker is cleared.
    session.close();

    EXPECT_EQ(TDownload::LiveCount(), 0u);
    EXPECT_EQ(job.Worker, nullptr);
    EXPECT_EQ(host.installationsStarted, 0);
    EXPECT_NE(job.Status, JobStatus::Downloaded);
}

} // namespace
} // namespace quenvo

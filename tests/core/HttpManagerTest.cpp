#include "HttpManager.h"
#include "HttpTask.h"
#include "HttpTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// What the completion callback saw; filled on the worker thread.
struct Completion {
	std::mutex mutex;
	int calls = 0;
	bool ok = false;
	std::string text;
	std::thread::id thread;
	void *user = nullptr;
};

Completion *activeCompletion = nullptr;

void RecordCompletion(bool ok, std::string text, void *user)
{
	Completion *completion = activeCompletion;
	std::lock_guard<std::mutex> lock(completion->mutex);
	completion->calls++;
	completion->ok = ok;
	completion->text = text;
	completion->thread = std::this_thread::get_id();
	completion->user = user;
}

class HttpManagerTest : public LocalServiceTest {
protected:
	void SetUp() override
	{
		LocalServiceTest::SetUp();
		activeCompletion = &completion;
	}
	void TearDown() override
	{
		for (uint32_t id : ids)
			HttpManager::Instance()->RemoveTask(id, true);
		activeCompletion = nullptr;
		LocalServiceTest::TearDown();
	}

	uint32_t Add(const std::string &pathAndQuery, int attempts = 1)
	{
		HttpTask *task = new HttpTask(service.ApiUrl(pathAndQuery), HttpMethod::Get);
		task->attempts = attempts;
		uint32_t id = HttpManager::Instance()->AddTask(task, RecordCompletion, this);
		ids.push_back(id);
		return id;
	}

	// Reaps the task the way the room client does, by removing it without force until
	// that succeeds.
	void WaitUntilRemoved(uint32_t id)
	{
		auto start = Clock::now();
		while (!HttpManager::Instance()->RemoveTask(id, false)) {
			ASSERT_LT(SecondsSince(start), 30.0);
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}

	int Calls()
	{
		std::lock_guard<std::mutex> lock(completion.mutex);
		return completion.calls;
	}

	Completion completion;
	std::vector<uint32_t> ids;
};

} // namespace

TEST_F(HttpManagerTest, CompletionRunsOnTheWorkerThread)
{
	uint32_t id = Add("/test/bytes?size=5");
	EXPECT_NE(id, 0u);
	WaitUntilRemoved(id);
	EXPECT_EQ(completion.calls, 1);
	EXPECT_TRUE(completion.ok);
	EXPECT_EQ(completion.text, "01234");
	EXPECT_EQ(completion.user, this);
	EXPECT_NE(completion.thread, std::this_thread::get_id());
}

TEST_F(HttpManagerTest, IdsAreDistinctAndNeverZero)
{
	std::set<uint32_t> seen;
	for (int i = 0; i < 5; i++)
		seen.insert(Add("/test/bytes?size=1"));
	EXPECT_EQ(seen.size(), 5u);
	EXPECT_EQ(seen.count(0), 0u);
	for (uint32_t id : seen)
		WaitUntilRemoved(id);
	EXPECT_EQ(Calls(), 5);
}

TEST_F(HttpManagerTest, RemovingAnUnknownIdSucceeds)
{
	EXPECT_TRUE(HttpManager::Instance()->RemoveTask(0, false));
	EXPECT_TRUE(HttpManager::Instance()->RemoveTask(0xfffffff0u, true));
}

TEST_F(HttpManagerTest, RemoveWithoutForceLeavesARunningTaskAlone)
{
	service.AddRule({{"path", "/slow"}, {"delay_ms", 1500}, {"body", "late"}});
	uint32_t id = Add("/slow");
	service.WaitForRequest("/slow", 10000);
	EXPECT_FALSE(HttpManager::Instance()->RemoveTask(id, false));
	EXPECT_EQ(Calls(), 0);
	WaitUntilRemoved(id);
	EXPECT_EQ(completion.calls, 1);
	EXPECT_TRUE(completion.ok);
	EXPECT_EQ(completion.text, "late");
	EXPECT_TRUE(HttpManager::Instance()->RemoveTask(id, false));
}

TEST_F(HttpManagerTest, ForcedRemovalEndsATransferPromptlyAfterItsCompletion)
{
	service.AddRule({{"path", "/slow"}, {"delay_ms", 20000}});
	uint32_t id = Add("/slow");
	service.WaitForRequest("/slow", 10000);
	auto start = Clock::now();
	EXPECT_TRUE(HttpManager::Instance()->RemoveTask(id, true));
	EXPECT_LT(SecondsSince(start), 5.0);
	EXPECT_EQ(completion.calls, 1) << "the completion runs before the removal returns";
	EXPECT_FALSE(completion.ok);
	EXPECT_EQ(completion.text, "[HTTP]:3100042-response:0(Callback aborted)");
}

TEST_F(HttpManagerTest, ForcedRemovalCutsThePauseBetweenTries)
{
	// The service has the request before the client has read the reply, so the removal
	// may still cut the first try's transfer; the task is made again until the removal
	// comes in the pause after that try, which is what this is about.
	bool inPause = false;
	for (int round = 0; round < 20 && !inPause; ++round) {
		SCOPED_TRACE(round);
		const std::string path = "/down" + std::to_string(round);
		service.AddRule({{"path", QString::fromStdString(path)}, {"status", 502}});
		{
			std::lock_guard<std::mutex> lock(completion.mutex);
			completion.calls = 0;
			completion.text.clear();
		}
		uint32_t id = Add(path, 3);
		service.WaitForRequest(QString::fromStdString(path), 10000);
		auto start = Clock::now();
		EXPECT_TRUE(HttpManager::Instance()->RemoveTask(id, true));
		EXPECT_LT(SecondsSince(start), 2.9);
		EXPECT_EQ(Calls(), 1);
		EXPECT_EQ(service.Requests(QString::fromStdString(path)).size(), 1);
		std::lock_guard<std::mutex> lock(completion.mutex);
		inPause = completion.text == "[HTTP]:3100000-response:502()";
		if (!inPause)
			EXPECT_EQ(completion.text.rfind("[HTTP]:3100042-response:", 0), 0u)
				<< completion.text;
	}
	EXPECT_TRUE(inPause) << "no removal came in the pause between tries";
}

// A task still transferring when the process ends is cancelled and joined; the process
// exits normally instead of aborting on a joinable thread.
TEST_F(HttpManagerTest, ProcessEndsCleanlyWithATaskRunning)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	service.AddRule({{"path", "/endless"}, {"delay_ms", 60000}});
	auto start = Clock::now();
	EXPECT_EXIT(
		{
			HttpManager::Instance()->AddTask(
				new HttpTask(service.ApiUrl("/endless"), HttpMethod::Get),
				RecordCompletion, nullptr);
			service.WaitForRequest("/endless", 10000);
			std::exit(0);
		},
		testing::ExitedWithCode(0), "");
	// Ended by the cancel, not by the task's 30 s time limit.
	EXPECT_LT(SecondsSince(start), 15.0);
}

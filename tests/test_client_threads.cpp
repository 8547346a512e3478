// The receive and control threads in this process, against the fake server: time over
// ends the run after three more cycles, and shut-down stops everything in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "perception/perceptron.h"
#include "runtime/client.h"
#include "runtime/clientparam.h"
#include "runtime/netif.h"
#include "support/fake_server.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::FakeServer;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ClientThreads, ThreeCyclesAfterTimeOverThenTheThreadsEnd) {
  FakeServer server;
  server.parameter_messages =
      testsupport::ParameterMessages(testsupport::ReadTranscript("field-player.txt"));
  for (int t = 1; t <= 12; ++t) {
    server.cycles.push_back(
        {100, "(sense_body " + std::to_string(t) + " (view_mode high normal) (stamina 8000 1))", false});
  }
  server.start();

  std::strcpy(ClientParam::host, "127.0.0.1");
  ClientParam::port = server.port();
  std::strcpy(Perceptron::MyTeamName, "Alpha");
  wm::isTimeOver.store(true);  // as if the referee had announced it

  testing::internal::CaptureStdout();
  ASSERT_EQ(InitInstance(), 1);
  // The receive thread stops by itself; the control thread, done with its three cycles,
  // waits until the watchdog finds the link silent and wakes it.
  EXPECT_TRUE(WaitFor([] { return infthread_exit.load(); }, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(ctrlthread_exit.load());
  while (CheckServer()) {
  }
  EXPECT_TRUE(WaitFor([] { return ctrlthread_exit.load(); }, std::chrono::seconds(10)));
  FinishRun();
  std::string output = testing::internal::GetCapturedStdout();

  EXPECT_EQ(AI_Cost::totalcount, 3);
  EXPECT_EQ(wm::situation.LastControlTime, 3);  // the cycles 1 to 3 were handled
  EXPECT_EQ(time_overCountdown.load(), 0);
  EXPECT_NE(output.find("ByeBye...\n"), std::string::npos) << output;
  EXPECT_EQ(Network::sock, nullptr);
  EXPECT_EQ(ServerAlive.load(), 0);
}

}  // namespace

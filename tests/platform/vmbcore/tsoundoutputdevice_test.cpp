// Sound output on ALSA's "null" device, which every machine has, sound card
// or not.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tsop.h"
#include "tsoundoutputdevice.h"
#include "tthread.h"

namespace {

// Plays short generated tracks and checks when, how often and on which thread listeners hear that
// a play has ended. The end is noticed in two ways: by polling isPlaying, or by running the
// messages queued for the GUI thread, and a play must be told once whichever comes first. The
// remaining tests cover stopping, empty ranges, devices and formats that cannot be opened, and
// volume. Waits are bounded, so a play that never ends fails a test instead of hanging it.
const TSoundTrackFormat kProgram(11025, 16, 1, true);

// Counts the calls and keeps the thread of the latest one, so a test can tell a call made on its
// own thread from one made on a playback thread.
struct Listener : TSoundOutputDeviceListener {
  int calls = 0;
  std::thread::id thread;
  void onPlayCompleted() override {
    ++calls;
    thread = std::this_thread::get_id();
  }
};

// Polls as a GUI timer would, for at most five seconds.
bool waitUntilStopped(TSoundOutputDevice &device) {
  // Polling does more than wait: the first test runs no queued messages, so the listener is told
  // from inside isPlaying, on this thread.
  for (int i = 0; i < 500 && device.isPlaying(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !device.isPlaying();
}

TSoundTrackP tone(const TSoundTrackFormat &format, int count) {
  TSoundTrackP t = TSoundTrack::create(format, count);
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < format.m_channelCount; ++c) t->setSample(i, c, (i % 50) * 100 - 2500);
  return t;
}

// Runs the messages of ended plays that no toolkit loop picked up.
class TSoundOutputDeviceTest : public ::testing::Test {
protected:
  // A play noticed by polling can leave its message in the queue. Running it here keeps it out of
  // the next test.
  void TearDown() override { TThread::deliverQueuedMessages(); }
};

}  // namespace

TEST_F(TSoundOutputDeviceTest, TellsListenersOnTheCallingThreadWhenAPlayEnds) {
  TSoundOutputDevice device("null");
  Listener listener, detached;
  device.attach(&listener);
  device.attach(&listener);  // once only
  device.attach(&detached);
  device.detach(&detached);
  device.play(tone(kProgram, 2000), 0, 1999);
  ASSERT_TRUE(waitUntilStopped(device));
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.thread, std::this_thread::get_id());
  EXPECT_EQ(detached.calls, 0);

  // Played again, and in the wide formats.
  for (TSoundTrackFormat f : {TSoundTrackFormat(44100, 24, 2), TSoundTrackFormat(8000, 8, 1, false),
                              TSoundTrackFormat(48000, 32, 1)}) {
    // The range runs past the 500 samples and is cut to 100..499.
    device.play(tone(f, 500), 100, 10000);
    ASSERT_TRUE(waitUntilStopped(device));
  }
  // One call from the first play and one for each of the three formats.
  EXPECT_EQ(listener.calls, 4);
}

TEST_F(TSoundOutputDeviceTest, TellsListenersThroughAGuiThreadMessage) {
  Listener listener;
  {
    TSoundOutputDevice device("null");
    device.attach(&listener);
    device.play(tone(kProgram, 500), 0, 499);
    // No call into the device: the message alone tells.
    for (int i = 0; i < 500 && listener.calls == 0; ++i) {
      TThread::deliverQueuedMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.thread, std::this_thread::get_id());
    EXPECT_FALSE(device.isPlaying());
    EXPECT_EQ(listener.calls, 1);  // once only

    device.play(tone(kProgram, 500), 0, 499);
    // A nonzero return means a message was run, which ends the wait without asking the device
    // anything.
    for (int i = 0; i < 500 && TThread::deliverQueuedMessages() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(listener.calls, 2);
    device.play(tone(kProgram, 500), 0, 499);
    // 500 samples at 11025 Hz last about 45 ms, so the play has time to end. Nothing runs messages
    // meanwhile, and the device is destroyed with the news still untold.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The device is gone before its message arrives: nobody is told.
  TThread::deliverQueuedMessages();
  EXPECT_EQ(listener.calls, 2);
}

TEST_F(TSoundOutputDeviceTest, CloseStopsALoopWithoutTellingListeners) {
  TSoundOutputDevice device("null");
  Listener listener;
  device.attach(&listener);
  device.play(tone(kProgram, 300), 0, 299, true);
  // One pass of 300 samples is about 27 ms of sound, so a play still going after 50 ms must be
  // looping.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(device.isPlaying());
  device.close();
  EXPECT_FALSE(device.isPlaying());
  device.close();  // twice: harmless
  EXPECT_EQ(listener.calls, 0);

  // A new play stops the one in progress, also without telling.
  device.play(tone(kProgram, 300), 0, 299, true);
  device.play(tone(kProgram, 300), 0, 299);
  ASSERT_TRUE(waitUntilStopped(device));
  // Only the second play counts; the loop it cut off would have made this 2.
  EXPECT_EQ(listener.calls, 1);
}

TEST_F(TSoundOutputDeviceTest, EmptyRangesPlayNothing) {
  TSoundOutputDevice device("null");
  // The range starts past the last sample, 9, so clipping leaves nothing to play, and no exception
  // is thrown.
  device.play(tone(kProgram, 10), 20, 30);
  EXPECT_FALSE(device.isPlaying());
  device.play(TSoundTrack::create(kProgram, 0), 0, 10);
  EXPECT_FALSE(device.isPlaying());
}

TEST_F(TSoundOutputDeviceTest, MissingDeviceIsAClearException) {
  TSoundOutputDevice device("kov_no_such_device");
  try {
    device.play(tone(kProgram, 10), 0, 9);
    FAIL() << "played on a missing device";
  } catch (const TSoundDeviceException &e) {
    EXPECT_NE(e.getMessage().find(L"kov_no_such_device"), std::wstring::npos);
  }
  EXPECT_FALSE(device.isPlaying());
  // A null track is an error, unlike a track without samples, which simply does not play.
  EXPECT_THROW(device.play(TSoundTrackP(), 0, 9), TException);
  TSoundOutputDevice::installed();  // answers either way, never crashes
}

TEST_F(TSoundOutputDeviceTest, RefusedFormatsPlayOnceConverted) {
  TSoundOutputDevice device("null");
  TSoundTrackP track = tone(TSoundTrackFormat(250000, 16, 4), 100);
  EXPECT_THROW(device.play(track, 0, 99), TSoundDeviceException);
  TSoundTrackFormat preferred = device.getPreferredFormat(track->getFormat());
  // Rate and channel count are both brought down to values the device takes, while the sample size
  // is kept.
  EXPECT_EQ(preferred, TSoundTrackFormat(192000, 16, 2));
  device.play(TSop::convert(track, preferred), 0, 99);
  EXPECT_TRUE(waitUntilStopped(device));
  // A format that can be played as it is comes back unchanged, so it needs no conversion.
  EXPECT_EQ(device.getPreferredFormat(kProgram), kProgram);
}

TEST_F(TSoundOutputDeviceTest, VolumeIsClampedToZeroToOne) {
  TSoundOutputDevice device("null");
  EXPECT_EQ(device.getVolume(), 1.0);
  struct Case { double set, get; };
  for (Case c : {Case{0.4, 0.4}, Case{1.5, 1.0}, Case{-0.2, 0.0}}) {
    device.setVolume(c.set);
    EXPECT_EQ(device.getVolume(), c.get);
  }
}

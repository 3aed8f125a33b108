/*
 * Checks how long a registered callee stays reachable. Registering returns a token, and the callee
 * goes away once that token is reset, overwritten or destroyed. The cases cover a hook with one
 * replaceable callee and a list called in registration order, including releases and additions
 * made from inside a running callee.
 */
#include "platform/hook.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

namespace {

using platform::Hook;
using platform::HookList;
using platform::HookToken;
using platform::HookTokens;

TEST(HookTest, AnEmptyHookDoesNothingAndAnswersTheDefault) {
  Hook<int(int)> square;
  Hook<QString()> name;
  Hook<void(int)> sink;
  EXPECT_FALSE(square.IsSet());
  EXPECT_EQ(square(3), 0);
  EXPECT_EQ(name(), QString());
  sink(1);  // no callee: nothing happens
}

TEST(HookTest, TheTokenUnregistersOnlyItsOwnCallee) {
  Hook<int(int)> hook;
  {
    HookToken first = hook.Set([](int x) { return x * 2; });
    EXPECT_EQ(hook(4), 8);
    HookToken second = hook.Set([](int x) { return x * 3; });
    EXPECT_EQ(hook(4), 12);
    first.Reset();  // replaced already: releases nothing
    EXPECT_EQ(hook(4), 12);
  }
  // The closing brace destroyed second, which held the current callee, so the hook is empty again.
  EXPECT_FALSE(hook.IsSet());
}

TEST(HookTest, AMovedTokenReleasesOnceFromItsNewPlace) {
  Hook<int()> hook;
  HookToken outer;
  {
    HookToken inner = hook.Set([] { return 7; });
    // The move has to leave inner empty: otherwise its destructor at the brace would unregister
    // the callee and the call below would answer the default 0 instead of 7.
    outer = std::move(inner);
  }
  EXPECT_EQ(hook(), 7);
  outer = HookToken();
  EXPECT_FALSE(hook.IsSet());
}

TEST(HookTest, ACalleeMayReleaseItselfWhileItRuns) {
  Hook<int()> hook;
  std::optional<HookToken> token;
  int seen = 0;
  token = hook.Set([&] {
    const int marker = 42;  // a capture used after the release below
    token.reset();
    // seen is reached through the closure after its token is gone, so the hook has to keep the
    // closure alive until the call returns.
    seen = marker;
    return seen;
  });
  EXPECT_EQ(hook(), 42);
  EXPECT_EQ(seen, 42);
  EXPECT_FALSE(hook.IsSet());
}

TEST(HookListTest, CalleesRunInRegistrationOrderUntilReleased) {
  HookList<void(const QString&)> list;
  std::vector<QString> calls;
  HookTokens tokens;
  tokens += list.Add([&](const QString& s) { calls.push_back("a:" + s); });
  HookToken middle = list.Add([&](const QString& s) { calls.push_back("b:" + s); });
  tokens += list.Add([&](const QString& s) { calls.push_back("c:" + s); });
  list("1");
  middle.Reset();
  list("2");
  EXPECT_EQ(calls, (std::vector<QString>{"a:1", "b:1", "c:1", "a:2", "c:2"}));
  tokens.Clear();
  EXPECT_TRUE(list.empty());
}

TEST(HookListTest, ACalleeReleasedDuringACallIsNotCalledAndOneAddedWaitsForTheNextCall) {
  HookList<void()> list;
  std::vector<int> calls;
  HookToken second;
  HookToken added;
  HookToken first = list.Add([&] {
    calls.push_back(1);
    second.Reset();
    // The guard stops the second pass from adding another callee: pass one records 1, pass two
    // records 1 and 3.
    if (!added) added = list.Add([&] { calls.push_back(3); });
  });
  second = list.Add([&] { calls.push_back(2); });
  list();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  list();
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}

}  // namespace

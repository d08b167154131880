/*
 * Registers the shared forum with gtest, then runs the tests.
 */
#include "forum_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new vantrel::testing::ForumEnvironment());
  return RUN_ALL_TESTS();
}

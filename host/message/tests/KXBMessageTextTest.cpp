#include <gtest/gtest.h>
#include "kxb/KXBMessage.h"
TEST(KXBMessageText, Placeholder) { KXB::KXBMessage m; EXPECT_TRUE(m.empty()); }

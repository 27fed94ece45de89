/*
 * Checks that a lookup by name finds the registered base class.
 */
#include "pzbase/registry.h"
#include <gtest/gtest.h>
TEST(RxClass, BaseClassesRegistered) { EXPECT_NE(pzrxFindPzRxClass(L"PzRxObject"), nullptr); }

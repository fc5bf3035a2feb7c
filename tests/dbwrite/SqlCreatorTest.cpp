#include "dbwrite/SqlCreator.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(SqlCreator, ParamNames)
{
    EXPECT_EQ(MakeParamName("order id"), "p_order_id_0");
}

} // namespace
} // namespace tarnwick

/*
 * Exercises the class registry: a class is registered under a qualified name, by default "U" plus
 * its name without the leading T, a dot and its name, or under a name given explicitly, and is
 * then created by that exact name and checked against the base asked for. The fixture registers
 * three classes before each test and unregisters the same names afterwards, so no registration
 * carries into another test.
 */
#include "convert/RttiUtil.h"
#include "log/Log.h"
#include "platform/Exception.h"

#include "MessageOf.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using tarnwick::test::messageOf;

namespace {

class TShape {
public:
    virtual ~TShape() = default;
    virtual int Corners() const = 0;
};
class TSquare : public TShape {
public:
    int Corners() const override { return 4; }
};
// A TObject that is also a shape, registered without naming that base.
class TTriangle : public TObject, public TShape {
public:
    // Registered with no base named, yet CreateAs<TShape> still yields it as a shape.
    int Corners() const override { return 3; }
};
class TPlain : public TObject {};

class RttiUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRttiUtil::RegisterClass<TSquare, TShape>();
        TRttiUtil::RegisterClass<TTriangle>();
        // The explicit name replaces the default, so "UPlain.TPlain" stays unknown.
        TRttiUtil::RegisterClass<TPlain>("UShapes.TPlain");
    }
    void TearDown() override
    {
        for (const char* name : {"USquare.TSquare", "UTriangle.TTriangle", "UShapes.TPlain"})
            TRttiUtil::UnregisterClass(name);
    }
};

} // namespace

TEST_F(RttiUtilTest, CreatesByQualifiedNameAsTheExpectedBase)
{
    EXPECT_EQ(TRttiUtil::QualifiedName("TPostgresWriter"), "UPostgresWriter.TPostgresWriter");
    EXPECT_EQ(TRttiUtil::CreateAs<TShape>("USquare.TSquare")->Corners(), 4);
    EXPECT_EQ(TRttiUtil::CreateAs<TShape>("UTriangle.TTriangle")->Corners(), 3);
    EXPECT_EQ(TRttiUtil::CreateObject("UShapes.TPlain")->ClassName(), "TPlain");
    EXPECT_FALSE(TRttiUtil::IsRegistered("UPlain.TPlain"));
}

TEST_F(RttiUtilTest, UnknownNamesAndWrongBasesFailWithTheirMessages)
{
    // The failure is also logged at error level; the appender is removed before its text is read,
    // so the global log keeps no pointer to this local object.
    TMemoryLogAppender log;
    log.SetErrorLevel();
    TLog::Global().AddAppender(&log);
    EXPECT_EQ(messageOf([] { TRttiUtil::CreateObject("UNever.TNever"); }), "Can not find class type: UNever.TNever");
    TLog::Global().RemoveAppender(&log);
    EXPECT_NE(log.GetText().find("Can not find class type: UNever.TNever"), std::string::npos);

    // Lookup is by the exact name.
    EXPECT_EQ(messageOf([] { TRttiUtil::CreateObject("usquare.tsquare"); }), "Can not find class type: usquare.tsquare");
    // TPlain is not a TShape, so the cast is refused with the real type named.
    EXPECT_EQ(messageOf([] { TRttiUtil::CreateAs<TShape>("UShapes.TPlain"); }),
              "Cast Error: TObject to TShape, Real type: TPlain");
    // TSquare was registered with the base TShape, and asking for it as a plain TObject fails.
    EXPECT_EQ(messageOf([] { TRttiUtil::CreateObject("USquare.TSquare"); }),
              "Cast Error: TObject to TObject, Real type: TSquare");
}

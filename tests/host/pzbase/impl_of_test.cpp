// Reaching an implementation object: implOf answers the implementation as
// the class asked for, null for a null object, and stops a debug build when
// the implementation is of another class.
#include "pzbase/impl_of.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ShapeImpl {
  virtual ~ShapeImpl() = default;
  int sides = 0;
};
struct SquareImpl : ShapeImpl {
  double side = 0.0;
};
struct CircleImpl : ShapeImpl {
  double radius = 0.0;
};

class Shape {
public:
  explicit Shape(std::unique_ptr<ShapeImpl> impl) : m_impl(std::move(impl)) {}

private:
  friend ShapeImpl* implBaseOf(const Shape* shape) { return shape ? shape->m_impl.get() : nullptr; }
  std::unique_ptr<ShapeImpl> m_impl;
};

class Square : public Shape {
public:
  Square() : Shape(std::make_unique<SquareImpl>()) {}
};

TEST(ImplOf, AnswersTheImplementationAsTheClassAskedFor) {
  Square square;
  SquareImpl* impl = implOf<SquareImpl>(&square);
  ASSERT_NE(impl, nullptr);
  impl->side = 2.5;
  impl->sides = 4;
  const Shape* shape = &square;
  EXPECT_EQ(implOf<SquareImpl>(shape)->side, 2.5);
  EXPECT_EQ(implOf<ShapeImpl>(shape), impl);
  EXPECT_EQ(implOf<ShapeImpl>(shape)->sides, 4);
}

TEST(ImplOf, NullObjectHasNoImplementation) {
  const Square* none = nullptr;
  EXPECT_EQ(implOf<SquareImpl>(none), nullptr);
  EXPECT_EQ(implOf<ShapeImpl>(none), nullptr);
}

TEST(ImplOfDeathTest, ImplementationOfAnotherClassStopsADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds trust the class asked for";
#else
  Square square;
  EXPECT_DEATH((void)implOf<CircleImpl>(&square), "");
#endif
}

} // namespace

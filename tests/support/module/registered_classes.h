// Test fixture for suites that need the module's database and evaluation
// classes registered without starting the module: RegisteredModuleClasses
// registers them once per suite as start-up does, parents before children,
// and deletes them again as shut-down does.
// Beside it, the small helpers such suites share: making an object of a
// class, reaching its implementation object and reading its connection
// records.
#pragma once

#include "actions/array_action.h"
#include "actions/flip_action.h"
#include "actions/lookup_action.h"
#include "actions/move_action.h"
#include "actions/polar_stretch_action.h"
#include "actions/rotate_action.h"
#include "actions/scale_action.h"
#include "actions/stretch_action.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "parameters/alignment_parameter.h"
#include "parameters/base_point_parameter.h"
#include "parameters/constraint_parameters.h"
#include "parameters/flip_parameter.h"
#include "parameters/grip_expression.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "parameters/lookup_parameter.h"
#include "parameters/point_parameter.h"
#include "parameters/polar_parameter.h"
#include "parameters/properties_table.h"
#include "parameters/rotation_parameter.h"
#include "parameters/user_parameter.h"
#include "parameters/visibility_parameter.h"
#include "parameters/xy_parameter.h"
#include "references/class_registration.h"
#include "references/representation_data.h"
#include "support/module/expected_classes.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

class RegisteredModuleClasses : public ::testing::Test {
protected:
  static void SetUpTestSuite() { pzdyn::registerModuleClasses(); }
  static void TearDownTestSuite() { pzdyn::deleteModuleClasses(); }
};

/// A new object of T, counted by the pointer: made by T's public default
/// constructor, or by T's createInstance where the class makes its objects
/// that way.
template <class T> PzSmartPtr<T> makeObject() {
  if constexpr (requires { T::createInstance(); })
    return PzSmartPtr<T>(static_cast<T*>(T::createInstance()), kPzAttach);
  else
    return pzMakeCounted<T>();
}

/// makeObject<T> as a database object.
template <class T> PzSmartPtr<PzDbObject> makeDbObject() {
  return makeObject<T>();
}

/// Whether `object` stands on an implementation of class Impl.
template <class Impl> bool standsOn(const PzDbObject* object) {
  return dynamic_cast<const Impl*>(implOf<PzDbImpObject>(object)) != nullptr;
}

/// A new object of T (makeObject) and, in `impl`, its implementation as
/// Impl.
template <class T, class Impl> PzSmartPtr<T> madeWithImpl(Impl*& impl) {
  PzSmartPtr<T> object = makeObject<T>();
  impl = implOf<Impl>(object.get());
  return object;
}

/// A copy of the connection records of a connection-template instance.
template <class Impl>
std::vector<PzDbConnectionPoint> connectionRecordsOf(const PzDbObject* object) {
  const Impl* impl = implOf<Impl>(object);
  if (!impl)
    return {};
  std::span<const PzDbConnectionPoint> records = impl->connectionPoints();
  return {records.begin(), records.end()};
}

/// A class's registration as the construction tests check it: its row of
/// the expected class table (names, kind), its parent, and how to make and
/// recognise objects of a concrete class.
struct ModuleClassCase {
  const wchar_t* (*className)();
  PzRxClass* (*desc)();
  const ExpectedClass* expected; // null when the table has no row for the class
  PzRxClass* (*parentDesc)();
  PzSmartPtr<PzDbObject> (*make)();        // null for abstract classes
  bool (*hasOwnImpl)(const PzDbObject*);   // its implementation is of the class's own kind
  bool (*castsToClass)(const PzRxObject*); // T::cast answers the object
};

template <class T, class Parent> ModuleClassCase abstractClassCase() {
  return {&T::className, &T::desc, expectedClass(T::className()), &Parent::desc, nullptr,
          nullptr,       nullptr};
}

template <class T, class Parent, class Impl> ModuleClassCase concreteClassCase() {
  return {&T::className,
          &T::desc,
          expectedClass(T::className()),
          &Parent::desc,
          &makeDbObject<T>,
          &standsOn<Impl>,
          +[](const PzRxObject* object) { return T::cast(object) == object; }};
}

inline std::string traceName(const ModuleClassCase& row) {
  return PzString(row.className()).toUtf8();
}

/// The class is registered under its row's name and parent, abstract
/// classes without a factory.
inline void expectRegisteredAsRow(const ModuleClassCase& row) {
  SCOPED_TRACE(traceName(row));
  ASSERT_NE(row.expected, nullptr) << "no row in the expected class table";
  EXPECT_EQ(row.expected->kind, row.make ? ExpectedKind::kConcrete : ExpectedKind::kAbstract);
  PzRxClass* cls = row.desc();
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->name().toUtf8(), PzString(row.expected->registeredName).toUtf8());
  EXPECT_EQ(cls->myParent(), row.parentDesc());
  ASSERT_NE(cls->dxfName(), nullptr);
  EXPECT_EQ(PzString(cls->dxfName()).toUtf8(), PzString(row.expected->dxfName).toUtf8());
  EXPECT_EQ(cls->hasFactory(), row.make != nullptr);
}

/// Objects of a concrete class, made by the class factory and by the
/// class's own construction, are of the class, kinds of its parent, and
/// stand on the class's own implementation.
inline void expectObjectsOfRow(const ModuleClassCase& row) {
  SCOPED_TRACE(traceName(row));
  ASSERT_NE(row.make, nullptr);
  PzSmartPtr<PzRxObject> fromFactory = row.desc()->create();
  PzSmartPtr<PzDbObject> constructed = row.make();
  const PzDbObject* objects[] = {dynamic_cast<const PzDbObject*>(fromFactory.get()),
                                 constructed.get()};
  for (const PzDbObject* object : objects) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->isA(), row.desc());
    EXPECT_TRUE(object->isKindOf(row.parentDesc()));
    EXPECT_TRUE(object->isKindOf(PzDbObject::desc()));
    EXPECT_TRUE(row.castsToClass(object));
    EXPECT_TRUE(row.hasOwnImpl(object));
  }
  PzSmartPtr<PzDbObject> plain = pzMakeCounted<PzDbObject>();
  EXPECT_FALSE(row.castsToClass(plain.get()));
}

struct ExpectedRecord {
  const wchar_t* name;
  PzDb::DwgDataType dataType;
};

/// A class's connection records as it is constructed.
struct ConnectionCase {
  const char* name;
  PzSmartPtr<PzDbObject> (*make)();
  std::vector<PzDbConnectionPoint> (*records)(const PzDbObject*);
  std::vector<ExpectedRecord> expected;
};

/// The records of a new object of the case's class carry the expected
/// names and types, in order, and are not connected.
inline void expectUnconnectedRecords(const ConnectionCase& c) {
  SCOPED_TRACE(c.name);
  PzSmartPtr<PzDbObject> object = c.make();
  const std::vector<PzDbConnectionPoint> records = c.records(object.get());
  ASSERT_EQ(records.size(), c.expected.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].name.toUtf8(), PzString(c.expected[i].name).toUtf8());
    EXPECT_EQ(records[i].dataType, c.expected[i].dataType);
    EXPECT_EQ(records[i].nodeId, 0u);
    EXPECT_TRUE(records[i].sourceName.isEmpty());
  }
}

/// A named way to make an object, for tables over several classes.
struct MadeObject {
  const char* name;
  PzSmartPtr<PzDbObject> (*make)();
};

// Connection records of the actions by index: every family answers its own
// records in the order of its table, stores whole records (own name and
// data type too) and leaves the record or the action untouched for any
// other index; reads need read access and stores write access; and each
// family names the records that count for the parameters' read-only rule.
#include "support/module/registered_classes.h"

#include "pzdb/database.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using SetConnections = void (*)(PzDbBlockAction*, const PzDbConnectionPoint&, int);

template <class T> PzSmartPtr<PzDbBlockAction> makeAction() {
  return makeObject<T>();
}

template <class T>
void setConnectionsOf(PzDbBlockAction* action, const PzDbConnectionPoint& record, int index) {
  T::cast(action)->setConnections(record, index);
}

/// An action family: how to make one and store a record by index, and the
/// names of its records as a new action answers them, all of `type`.
struct Family {
  const char* name;
  PzSmartPtr<PzDbBlockAction> (*make)();
  SetConnections set; // null for the lookup action, which has no records
  std::vector<std::wstring> names;
  PzDb::DwgDataType type;
  PzArray<int> driving;
};

const Family kFamilies[] = {
    {"move",
     &makeAction<PzDbBlockMoveAction>,
     &setConnectionsOf<PzDbBlockMoveAction>,
     {L"DeltaX", L"DeltaY"},
     PzDb::kDwgReal,
     {0, 1}},
    {"stretch",
     &makeAction<PzDbBlockStretchAction>,
     &setConnectionsOf<PzDbBlockStretchAction>,
     {L"DeltaX", L"DeltaY"},
     PzDb::kDwgReal,
     {0, 1}},
    {"polar stretch",
     &makeAction<PzDbBlockPolarStretchAction>,
     &setConnectionsOf<PzDbBlockPolarStretchAction>,
     {L"DeltaX", L"DeltaY", L"Base", L"End", L"UpdatedBase", L"UpdatedEnd"},
     PzDb::kDwgReal,
     {0, 1, 2, 3, 4, 5}},
    {"scale",
     &makeAction<PzDbBlockScaleAction>,
     &setConnectionsOf<PzDbBlockScaleAction>,
     {L"BaseX", L"BaseY", L"Scale", L"XScale", L"YScale"},
     PzDb::kDwgReal,
     {0, 1, 2, 3, 4}},
    {"rotate",
     &makeAction<PzDbBlockRotateAction>,
     &setConnectionsOf<PzDbBlockRotateAction>,
     {L"BaseX", L"BaseY", L"DeltaRotation"},
     PzDb::kDwgReal,
     {0, 1, 2}},
    {"flip",
     &makeAction<PzDbBlockFlipAction>,
     &setConnectionsOf<PzDbBlockFlipAction>,
     {L"Flip", L"UpdatedFlip", L"Base", L"End"},
     PzDb::kDwgInt16,
     {0, 1, 2, 3}},
    {"array",
     &makeAction<PzDbBlockArrayAction>,
     &setConnectionsOf<PzDbBlockArrayAction>,
     {L"Base", L"End", L"UpdatedBase", L"UpdatedEnd"},
     PzDb::kDwgReal,
     {0, 1, 2, 3}},
    {"lookup", &makeAction<PzDbBlockLookupAction>, nullptr, {}, PzDb::kDwgNull, {}},
};

const Family& familyNamed(const std::string& name) {
  for (const Family& family : kFamilies)
    if (family.name == name)
      return family;
  throw std::invalid_argument(name);
}

int recordCount(const Family& family) {
  return static_cast<int>(family.names.size());
}

/// Indexes no family's records answer to, for a family of `count` records.
std::vector<int> otherIndexes(int count) {
  return {-1, -2, INT_MIN, count, count + 1, INT_MAX};
}

/// All four fields, readable in a failure message.
std::string text(const PzDbConnectionPoint& record) {
  return std::to_string(record.nodeId) + " '" + record.sourceName.toUtf8() + "' '" +
         record.name.toUtf8() + "' " + std::to_string(record.dataType);
}

/// A record no action starts with, to see whether a read touched it.
const PzDbConnectionPoint kSentinel(77, L"SentinelSource", L"Sentinel", PzDb::kDwgText);

/// What getConnections(index) gives starting from the sentinel.
PzDbConnectionPoint recordAt(const PzDbBlockAction* action, int index) {
  PzDbConnectionPoint record = kSentinel;
  action->getConnections(record, index);
  return record;
}

/// Record `index` of a new action of `family`.
PzDbConnectionPoint newRecord(const Family& family, int index) {
  return PzDbConnectionPoint(0, PzString(), PzString(family.names[index].c_str()), family.type);
}

/// A record to store at `index`: every field differs from the new one's.
PzDbConnectionPoint storedRecord(int index) {
  return PzDbConnectionPoint(40 + static_cast<unsigned>(index), L"Source" + std::to_wstring(index),
                             L"Own" + std::to_wstring(index), PzDb::kDwgInt32);
}

/// The error code of `call`; eOk when it throws none.
template <class Call> Pzen::ErrorStatus errorOf(Call call) {
  try {
    call();
  } catch (const PzError& error) {
    return error.code();
  }
  return Pzen::eOk;
}

class ActionConnections : public RegisteredModuleClasses {};

TEST_F(ActionConnections, NewActionsAnswerTheirTablesByIndex) {
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    PzSmartPtr<PzDbBlockAction> action = family.make();
    for (int index = 0; index < recordCount(family); ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(text(recordAt(action.get(), index)), text(newRecord(family, index)));
    }
    for (int index : otherIndexes(recordCount(family))) {
      SCOPED_TRACE(index);
      EXPECT_EQ(text(recordAt(action.get(), index)), text(kSentinel));
    }
  }
}

TEST_F(ActionConnections, SetStoresAllFourFieldsIntoThatRecordOnly) {
  for (const Family& family : kFamilies) {
    if (!family.set)
      continue;
    SCOPED_TRACE(family.name);
    for (int stored = 0; stored < recordCount(family); ++stored) {
      SCOPED_TRACE("stored at " + std::to_string(stored));
      PzSmartPtr<PzDbBlockAction> action = family.make();
      family.set(action.get(), storedRecord(stored), stored);
      for (int index = 0; index < recordCount(family); ++index) {
        SCOPED_TRACE(index);
        const PzDbConnectionPoint expected =
            index == stored ? storedRecord(stored) : newRecord(family, index);
        EXPECT_EQ(text(recordAt(action.get(), index)), text(expected));
      }
    }
  }
}

TEST_F(ActionConnections, SetIgnoresOtherIndexes) {
  for (const Family& family : kFamilies) {
    if (!family.set)
      continue;
    SCOPED_TRACE(family.name);
    PzSmartPtr<PzDbBlockAction> action = family.make();
    for (int index : otherIndexes(recordCount(family)))
      family.set(action.get(), storedRecord(index), index);
    for (int index = 0; index < recordCount(family); ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(text(recordAt(action.get(), index)), text(newRecord(family, index)));
    }
    for (int index : otherIndexes(recordCount(family))) {
      SCOPED_TRACE(index);
      EXPECT_EQ(text(recordAt(action.get(), index)), text(kSentinel));
    }
  }
}

// The base-point base numbers only its own two records; the scale and
// rotate actions number theirs after them.
TEST_F(ActionConnections, BasePointBaseAnswersItsTwoRecordsOnly) {
  for (const Family* family : {&familyNamed("scale"), &familyNamed("rotate")}) {
    SCOPED_TRACE(family->name);
    PzSmartPtr<PzDbBlockActionWithBasePt> action =
        PzDbBlockActionWithBasePt::cast(family->make().get());
    ASSERT_NE(action, nullptr);
    PzDbConnectionPoint record = kSentinel;
    action->PzDbBlockActionWithBasePt::getConnections(record, 1);
    EXPECT_EQ(text(record), text(newRecord(*family, 1)));
    record = kSentinel;
    action->PzDbBlockActionWithBasePt::getConnections(record, 2);
    EXPECT_EQ(text(record), text(kSentinel));

    action->PzDbBlockActionWithBasePt::setConnections(storedRecord(2), 2);
    action->PzDbBlockActionWithBasePt::setConnections(storedRecord(0), 0);
    EXPECT_EQ(text(recordAt(action.get(), 0)), text(storedRecord(0)));
    EXPECT_EQ(text(recordAt(action.get(), 2)), text(newRecord(*family, 2)));
  }
}

TEST_F(ActionConnections, ActionOpenForReadAnswersRecordsButRefusesToStoreThem) {
  for (const Family& family : kFamilies) {
    if (!family.set)
      continue;
    SCOPED_TRACE(family.name);
    PzSmartPtr<PzDbDatabase> database = pzMakeCounted<PzDbDatabase>();
    PzDbObjectId id;
    ASSERT_EQ(database->addPzDbObject(id, family.make().get()), Pzen::eOk);
    PzSmartPtr<PzDbBlockAction> reading = pzdbSafeOpen<PzDbBlockAction>(id, PzDb::kForRead);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(text(recordAt(reading.get(), 0)), text(newRecord(family, 0)));
    EXPECT_EQ(errorOf([&] { family.set(reading.get(), storedRecord(0), 0); }),
              Pzen::eNotOpenForWrite);
    EXPECT_EQ(errorOf([&] { family.set(reading.get(), storedRecord(-1), -1); }),
              Pzen::eNotOpenForWrite);
    EXPECT_EQ(text(recordAt(reading.get(), 0)), text(newRecord(family, 0)));
  }
}

TEST_F(ActionConnections, DrivingRecordsForTheReadOnlyRule) {
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    EXPECT_EQ(family.make()->drivingConnectionIndexes(), family.driving);
  }
}

} // namespace

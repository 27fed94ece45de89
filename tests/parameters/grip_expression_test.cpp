// The grip location expression: its one connection record through
// getMessage and setMessage, and its DWG and DXF data, which carry no
// expression part.
#include "parameters/grip_expression.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

namespace {

using Expression = PzSmartPtr<PzDbBlockGripExpr>;

// The helpers are static and the fixture holds no expression, so each test builds its own.
class GripExpr : public RegisteredModuleClasses {
protected:
  /// An expression reading "UpdatedY" of node 7.
  static Expression makeExpression() {
    Expression expression = pzMakeCounted<PzDbBlockGripExpr>();
    // The input is found without regard to case: "deltax" matches, and the record keeps its own
    // spelling "DeltaX".
    EXPECT_TRUE(implOf<PzDbBlockGripExprImpl>(expression.get())
                    ->connectTo(L"deltax", 7, PzString(L"UpdatedY")));
    return expression;
  }
  // The record starts out default constructed, and index 0 is the one position the expression
  // answers for.
  static PzDbConnectionPoint recordOf(const PzDbBlockGripExpr* expression) {
    PzDbConnectionPoint record;
    expression->getMessage(record, 0);
    return record;
  }
};

TEST_F(GripExpr, MessageIsTheConnectionRecordAtIndexZeroOnly) {
  Expression expression = makeExpression();
  // All four fields differ from those of the expression's own record, so a field overwritten by a
  // call with a bad index would be seen.
  const PzDbConnectionPoint untouched(9, L"Kept", L"Mine", PzDb::kDwgInt16);
  // These are the neighbours of index 0 on both sides. For either one, getMessage leaves the
  // caller's record as it was and setMessage leaves the expression as it was, without reporting an
  // error.
  for (int index : {1, -1}) {
    SCOPED_TRACE(index);
    PzDbConnectionPoint record = untouched;
    expression->getMessage(record, index);
    EXPECT_EQ(record.nodeId, 9u);
    EXPECT_EQ(record.sourceName.str(), L"Kept");
    expression->setMessage(PzDbConnectionPoint(3, L"X", L"Other", PzDb::kDwgNull), index);
    EXPECT_EQ(recordOf(expression.get()).nodeId, 7u);
  }
  const PzDbConnectionPoint record = recordOf(expression.get());
  EXPECT_EQ(record.nodeId, 7u);
  EXPECT_EQ(record.sourceName.str(), L"UpdatedY");
  EXPECT_EQ(record.name.str(), L"DeltaX");
  EXPECT_EQ(record.dataType, PzDb::kDwgReal);

  // setMessage replaces all four fields, the own name included, after
  // which the expression no longer has a "DeltaX" input.
  expression->setMessage(untouched, 0);
  const PzDbConnectionPoint renamed = recordOf(expression.get());
  EXPECT_EQ(renamed.name.str(), L"Mine");
  EXPECT_EQ(renamed.dataType, PzDb::kDwgInt16);
  auto* impl = implOf<PzDbBlockGripExprImpl>(expression.get());
  // Inputs are looked up by the name in the record. That name is now "Mine", so connecting to
  // "DeltaX" fails and asking for its type gives eUnknownConnection.
  EXPECT_FALSE(impl->connectTo(L"DeltaX", 4, PzString(L"UpdatedX")));
  PzDb::DwgDataType type = PzDb::kDwgNull;
  EXPECT_EQ(impl->getConnectionType(L"DeltaX", type), Pzen::eUnknownConnection);
}

TEST_F(GripExpr, DwgDataAreTheHostPartAndTheConnection) {
  Expression written = makeExpression();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(written->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // The values are read one by one in the order written. Reaching the end after the source name
  // proves that neither the input's name nor an expression part is stored.
  EXPECT_EQ(filer.rdInt32(), 0); // the host part: no extended data
  EXPECT_EQ(filer.rdInt32(), 7);
  EXPECT_EQ(filer.rdString().str(), L"UpdatedY");
  EXPECT_TRUE(filer.atEnd());

  filer.rewind();
  Expression read = pzMakeCounted<PzDbBlockGripExpr>();
  ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
  EXPECT_EQ(recordOf(read.get()).nodeId, 7u);
  EXPECT_EQ(recordOf(read.get()).sourceName.str(), L"UpdatedY");
  // The name is not in the data, so it comes from the construction of the new expression.
  EXPECT_EQ(recordOf(read.get()).name.str(), L"DeltaX");

  std::vector<std::uint8_t> bytes = filer.bytes();
  bytes.resize(bytes.size() - 2); // inside the source name
  PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kCopyFiler);
  Expression reading = pzMakeCounted<PzDbBlockGripExpr>();
  EXPECT_EQ(reading->dwgInFields(&cut), Pzen::eFilerError);
  // The node id 7 lies before the cut and could be read, but it must not be kept when the source
  // name after it fails.
  EXPECT_EQ(recordOf(reading.get()).nodeId, 0u);
}

TEST_F(GripExpr, CopyKeepsTheNodeIdTheDataDoNotCarry) {
  Expression written = makeExpression();
  // The id is set directly on the implementation because this expression was never added to a
  // graph. The filed data have no place for it, so a copy made by filing alone would lose the 12.
  implOf<PzDbImpEvalExpr>(written.get())->nodeId = 12;
  PzSmartPtr<PzDbBlockGripExpr> copy(written->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->nodeId(), 12u);
  EXPECT_EQ(recordOf(copy.get()).sourceName.str(), L"UpdatedY");
}

TEST_F(GripExpr, DxfSectionAndItsReader) {
  Expression written = makeExpression();
  const std::string host = dxfTextOfItems(defaultHostDxfItems());
  const std::string section = "100\nAcDbBlockGripExpr\n91\n7\n300\nUpdatedY\n";
  // Comparing the whole text shows that the section follows the host items directly, with no
  // expression section between them.
  EXPECT_EQ(dxfTextOf(written.get()), host + section);
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    unsigned nodeId;
    const wchar_t* sourceName;
    int nextCode; // what the caller reads next; -1 the end
  };
  // The two items may come in either order, but a foreign item ends the section. In the third row
  // the reader stops at code 40, so the node id is 7 and the source name stays empty although it
  // follows. A wrong or absent marker is left for the caller to read.
  const Case cases[] = {
      {"as written", section, Pzen::eOk, 7, L"UpdatedY", -1},
      {"source name first", "100\nAcDbBlockGripExpr\n300\nUpdatedY\n91\n7\n", Pzen::eOk, 7,
       L"UpdatedY", -1},
      {"another item ends it", "100\nAcDbBlockGripExpr\n91\n7\n40\n1\n300\nUpdatedY\n", Pzen::eOk,
       7, L"", 40},
      {"no marker", "91\n7\n300\nUpdatedY\n", Pzen::eBadDxfData, 0, L"", 91},
      {"the expression part instead", "100\nAcDbEvalExpr\n90\n7\n", Pzen::eBadDxfData, 0, L"", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expression read = pzMakeCounted<PzDbBlockGripExpr>();
    PzDbAsciiDxfFiler reader(host + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(recordOf(read.get()).nodeId, c.nodeId);
    EXPECT_EQ(recordOf(read.get()).sourceName.str(), c.sourceName);
    // The wrapper reads on from the same filer, so its next code shows where the expression's
    // reader stopped and whether it gave back the item it did not use.
    PzDbDxfFilerWrap wrap(&reader);
    EXPECT_EQ(wrap.nextItem(), c.nextCode);
  }
}

} // namespace

// The parts below an element's subclass in DWG data, data cut short,
// property infos, the instance-data header, chains through a copy filer and
// the DXF items of a default object's base parts.
#include "support/module/element_filing.h"

#include "framework/block_element.h"
#include "pzdb/chain_filing.h"

#include <gtest/gtest.h>

#include <cstdint>

// Supplies the suites of element classes with DWG and DXF filing helpers. The DWG side skips base
// data, cuts it short and passes chains through memory; the DXF side lists what each base part of
// a default object writes, for a suite to join in writing order and compare through
// expectDefaultFiling. The lists are exact, so a change in a writer's order, codes or number text
// has to be matched here.
void skipElementPart(PzDbMemoryDwgFiler& filer) {
  (void)filer.rdInt32(); // host part: no extended data
  // The reads are sequential, so each must have the width the writer used; one wrong width shifts
  // everything after it. The sequence fits an element with no extended data and no value.
  for (int i = 0; i < 3; ++i)
    (void)filer.rdInt32(); // expression marker and version pair
  (void)filer.rdInt16();   // no value
  (void)filer.rdInt32();   // node id
  (void)filer.rdString();  // element name
  for (int i = 0; i < 3; ++i)
    (void)filer.rdInt32(); // element version pair and spare integer
}

// Uses just the size of `before`, which must be the shorter data, since the subtraction is
// unsigned. With 20 bytes in full and 12 before, the section is 8 bytes and the cuts are 19 down
// to 12 bytes long, the last ending where the section would begin. Equal sizes give no cuts.
std::vector<std::vector<std::uint8_t>> cutsInsideLastSection(const PzDbMemoryDwgFiler& full,
                                                             const PzDbMemoryDwgFiler& before) {
  const std::vector<std::uint8_t> bytes = full.bytes();
  const std::size_t sectionSize = bytes.size() - before.bytes().size();
  std::vector<std::vector<std::uint8_t>> cuts;
  for (std::size_t cut = 1; cut <= sectionSize; ++cut)
    cuts.emplace_back(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut));
  return cuts;
}

PzDbBlockParameter::PropertyInfo
propertyInfoOf(const std::vector<std::pair<unsigned, const wchar_t*>>& records) {
  PzDbBlockParameter::PropertyInfo info;
  for (const auto& [nodeId, sourceName] : records)
    info.connections.append(PzDbConnectionPoint(nodeId, sourceName, PzString(), PzDb::kDwgNull));
  // The count is stored beside the list and must agree with it; propertyRecordsOf checks this on
  // the way back. It is 16 bits wide, so the list must stay within 32767 records.
  info.count = static_cast<std::int16_t>(records.size());
  return info;
}

PropertyRecords propertyRecordsOf(const PzDbBlockParameter::PropertyInfo& info) {
  PropertyRecords records;
  for (const PzDbConnectionPoint& record : info.connections)
    records.emplace_back(record.nodeId, record.sourceName.str());
  EXPECT_EQ(info.count, static_cast<int>(records.size()));
  return records;
}

// The two hash values come first, forward then backward, as 32-bit items. The 33 and 1 after them
// are the numbers defaultExpressionDxfItems lists under 98 and 99.
PzSmartPtr<PzResBuf> instanceDataHeader(const wchar_t* className) {
  std::int32_t forward = 0;
  std::int32_t backward = 0;
  pzdyn::classNameHash(className, forward, backward);
  return pzdbBuildChain({PzResBuf::newRb(1071, forward), PzResBuf::newRb(1071, backward),
                         PzResBuf::newRb(70, std::int16_t{33}),
                         PzResBuf::newRb(70, std::int16_t{1})});
}

PzSmartPtr<PzResBuf> throughCopyFiler(const PzResBuf* chain) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  pzdbDwgOutChain(&filer, chain);
  // Writing leaves the position at the end of the data, so reading has to start over from the
  // beginning.
  filer.rewind();
  return pzdbDwgInChain(&filer);
}

DxfItems defaultHostDxfItems() {
  // Group 330 is the owner's handle, zero for an object that has no owner.
  return {{330, "0"}};
}

DxfItems defaultExpressionDxfItems() {
  return {{100, "AcDbEvalExpr"}, {90, "0"}, {98, "33"}, {99, "1"}};
}

DxfItems defaultElementDxfItems() {
  return {{100, "AcDbBlockElement"}, {300, ""}, {98, "27"}, {99, "1"}, {1071, "0"}};
}

DxfItems defaultParameterDxfItems() {
  return {{100, "AcDbBlockParameter"}, {280, "1"}, {281, "0"}};
}

DxfItems defaultGripDxfItems() {
  return {{100, "AcDbBlockGrip"},
          {91, "0"},
          {92, "0"},
          {1010, "0"},
          {1020, "0"},
          {1030, "0"},
          {280, "0"},
          {93, "-1"}};
}

DxfItems defaultOnePointDxfItems() {
  return {{100, "AcDbBlock1PtParameter"},
          {1010, "0"},
          {1020, "0"},
          {1030, "0"},
          {93, "0"},
          {170, "0"},
          {171, "0"}};
}

DxfItems defaultTwoPointDxfItems() {
  DxfItems items = {{100, "AcDbBlock2PtParameter"},
                    {1010, "0"},
                    {1020, "0"},
                    {1030, "0"},
                    {1011, "0"},
                    {1021, "0"},
                    {1031, "0"},
                    {170, "4"}};
  // Four 91 items match the "4" under 170, and four more follow under 171 to 174; keep these in
  // step. With the 8 items above and the closing 177, the list has 17 items.
  for (int slot = 0; slot < 4; ++slot)
    items.emplace_back(91, "0");
  for (int code : {171, 172, 173, 174})
    items.emplace_back(code, "0");
  items.emplace_back(177, "0");
  return items;
}

DxfItems defaultActionDxfItems() {
  return {{100, "AcDbBlockAction"}, {70, "0"}, {71, "0"}, {1010, "0"}, {1020, "0"}, {1030, "0"}};
}

DxfItems defaultBasePointDxfItems() {
  // Two points are listed, under 1011, 1021, 1031 and 1012, 1022, 1032: the tens digit selects x,
  // y or z and the last digit the point.
  return {{100, "AcDbBlockActionWithBasePt"},
          {92, "0"},
          {301, ""},
          {93, "0"},
          {302, ""},
          {1011, "0"},
          {1021, "0"},
          {1031, "0"},
          {280, "0"},
          {1012, "0"},
          {1022, "0"},
          {1032, "0"}};
}

// Parts are appended in the order given, so pass them from the host part up to the class's own.
// Host and expression items together give 1 + 4 = 5 items.
DxfItems joined(std::initializer_list<DxfItems> parts) {
  DxfItems items;
  for (const DxfItems& part : parts)
    items.insert(items.end(), part.begin(), part.end());
  return items;
}

void expectDefaultFiling(const DefaultFilingCase& c) {
  SCOPED_TRACE(c.name);
  PzSmartPtr<PzDbObject> object = c.make();
  // A null object ends this case alone; the caller goes on to its next one, and the trace names
  // the case that failed.
  ASSERT_TRUE(object);
  EXPECT_EQ(dxfItemsOf(dxfTextOf(object.get())), c.expected);
}

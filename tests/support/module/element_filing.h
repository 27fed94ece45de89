// Filed data of block elements for tests: how far the parts below an
// element's subclass reach in DWG data, so that a test can read the items
// of its own subclass exactly; the data cut short inside its last section;
// property infos made from and read as (node id, source name) pairs; the
// instance-data header of a class; a chain as the drawing keeps it, written
// and read back through a copy filer; and the DXF items each base part
// writes for a default object, from which the tests build a default
// object's exact DXF data.
#pragma once

#include "framework/block_parameter.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/resbuf.h"
#include "support/dxf_text.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

/// Skips what the host object, the expression and the element base write
/// for a detached element without a value to a copy filer: the reader then
/// stands on the first item that the element's subclass writes.
void skipElementPart(PzDbMemoryDwgFiler& filer);

/// What `full` holds cut short inside its last section, the part after
/// what `before` holds: one stream per cut, from one byte short to the
/// whole section gone.
std::vector<std::vector<std::uint8_t>> cutsInsideLastSection(const PzDbMemoryDwgFiler& full,
                                                             const PzDbMemoryDwgFiler& before);

/// The (node id, source name) of each record of a property info.
using PropertyRecords = std::vector<std::pair<unsigned, std::wstring>>;

/// A property info with one record per pair (own names and types empty)
/// and the count of them.
PzDbBlockParameter::PropertyInfo
propertyInfoOf(const std::vector<std::pair<unsigned, const wchar_t*>>& records);
/// The records of `info`; a count other than the number of records is a
/// test failure.
PropertyRecords propertyRecordsOf(const PzDbBlockParameter::PropertyInfo& info);

/// The instance-data header of the class registered as `className`:
/// (1071 forward hash)(1071 backward hash)(70 33)(70 1).
PzSmartPtr<PzResBuf> instanceDataHeader(const wchar_t* className);

/// `chain` written to a copy filer and read back, as a stored xrecord's
/// data comes back.
PzSmartPtr<PzResBuf> throughCopyFiler(const PzResBuf* chain);

// The DXF items of the parts of a default object outside any drawing.
/// The host part of an object outside any drawing: its null owner.
DxfItems defaultHostDxfItems();
/// The expression part of a node without a value or id.
DxfItems defaultExpressionDxfItems();
/// The element part: no name, the current version pair, spare integer 0.
DxfItems defaultElementDxfItems();
/// The parameter part: properties shown, actions not chained.
DxfItems defaultParameterDxfItems();
/// The grip part: no nodes, at the origin, no insertion cycling (weight -1).
DxfItems defaultGripDxfItems();
/// The one-point part: the definition point at the origin, no grip, no
/// property records.
DxfItems defaultOnePointDxfItems();
/// The two-point part: both definition points at the origin, four empty
/// grip slots, no property records, based on the start point.
DxfItems defaultTwoPointDxfItems();

/// The action part: no selection, no node ids, displayed at the origin.
DxfItems defaultActionDxfItems();
/// The base-point part: both records unconnected, the base point and the
/// offset at the origin, dependent.
DxfItems defaultBasePointDxfItems();

/// The parts one after the other.
DxfItems joined(std::initializer_list<DxfItems> parts);

/// A named way to make a default object and the exact DXF items it writes.
struct DefaultFilingCase {
  const char* name;
  PzSmartPtr<PzDbObject> (*make)();
  DxfItems expected;
};

/// The object's DXF data is exactly the case's items.
void expectDefaultFiling(const DefaultFilingCase& c);

// A property of a dynamic block reference: the value of one of its
// definition's parameters as the reference shows it. A property is a value
// object that holds the reference's id (or the reference itself while it is
// outside any drawing), its parameter's node id and a copy of the
// description the parameter gave; every read and write finds the parameter
// afresh in the reference's working graph. Writing a value is the module's
// property-change road: the parameter takes the value, the working graph is
// evaluated from it onto a fresh anonymous copy of the block, the result is
// committed to the reference's storage and, when the block keeps history,
// recorded as a history entry.
#pragma once

#include "framework/property_descriptor.h"
#include "pzdb/block_reference.h"

#include <memory>

class PzDbBlockParameter;
class PzDbEvalContext;
class PzDbEvalGraph;

/// The fields of a property.
struct PZDYN_API PzDbDynBlockReferencePropertyImpl : public PzHeapOperators {
  PzDbObjectId blockReferenceId;                 // null outside any drawing
  PzSmartPtr<PzDbBlockReference> blockReference; // held only outside any drawing
  unsigned nodeId = 0;                           // the parameter's node id
  PzDbBlkParamPropertyDescriptor descriptor;

  /// nodeId and a copy of the descriptor; true.
  bool getPropertyInfo(int& nodeIdOut, PzDbBlkParamPropertyDescriptor& descriptorOut) const;
  /// The parameter node in the reference's working graph; null when the
  /// reference has no cached context, the graph has no such node, or a
  /// PzError (a node of another class included) occurs.
  PzSmartPtr<PzDbBlockParameter> propertyParameter() const;
  /// The reference: the held object, else the id opened for read (PzError
  /// when it does not open, PzError_NotThatKindOfClass for another class).
  PzSmartPtr<PzDbBlockReference> reference() const;
};

class PZDYN_API PzDbDynBlockReferenceProperty : public PzHeapOperators {
public:
  /// Units of the property's value: 0 none, 1 angular, 2 distance.
  using UnitsType = std::int32_t;

  PzDbDynBlockReferenceProperty();
  /// A property of `impl`'s reference, parameter and description.
  explicit PzDbDynBlockReferenceProperty(const PzDbDynBlockReferencePropertyImpl& impl);
  PzDbDynBlockReferenceProperty(const PzDbDynBlockReferenceProperty& other);
  PzDbDynBlockReferenceProperty& operator=(const PzDbDynBlockReferenceProperty& other);
  virtual ~PzDbDynBlockReferenceProperty();

  /// Same reference id, node id, equal descriptors and the same held
  /// reference object.
  bool operator==(const PzDbDynBlockReferenceProperty& other) const;
  bool operator!=(const PzDbDynBlockReferenceProperty& other) const { return !(*this == other); }

  PzDbObjectId blockId() const;
  PzString propertyName() const;
  PzString description() const;
  bool readOnly() const;
  bool show() const;
  UnitsType unitsType() const;
  /// The value type: the descriptor's group code mapped to a
  /// PzDb::DwgDataType; 1 (a real) for every angular property.
  PzDb::DwgDataType propertyType() const;
  /// Replaces `values` with the allowed values; eOk, or the status of a
  /// PzError.
  Pzen::ErrorStatus getAllowedValues(PzArray<PzDbEvalVariant>& values) const;
  /// Whether the parameter belongs to the current visibility state: true
  /// without a cached context or without the node, false on a PzError.
  bool visibleInCurrentVisibilityState() const;
  /// The parameter's value as the reference shows it (distances times the
  /// block scale), every item of it; empty without a cached context,
  /// without the node, or on a PzError.
  PzDbEvalVariant value() const;
  /// Sets the value through the parameter and evaluates the reference.
  /// eOk; ePropertyNotApplied for a read-only property, a reference that is
  /// not dynamic, a parameter the graph lacks or that refuses the value, a
  /// failed evaluation (the reference keeps everything it had) and a failed
  /// pass over the array actions (the change stays); the status of a
  /// PzError otherwise.
  Pzen::ErrorStatus setValue(const PzDbEvalVariant& value);

  /// The record behind the property.
  const PzDbDynBlockReferencePropertyImpl& impl() const { return *m_impl; }

private:
  std::unique_ptr<PzDbDynBlockReferencePropertyImpl> m_impl;
};

namespace pzdyn {

/// The PzDb::DwgDataType of a descriptor's group code (40 real, 90 and 70
/// integers, 280 byte, 1 text, 310 binary, 5 handle, 360 350 340 330 ids,
/// 11 point, 160 64-bit integer); `type` is left as it was for any other
/// code.
PZDYN_API void propertyTypeOfGroupCode(int& type, int groupCode);

/// Whether some node of `graph` is an array action; false for null.
PZDYN_API bool graphHasArrayAction(const PzDbEvalGraph* graph);

/// The second pass over array actions after an evaluation that visited
/// `activated`: when some array action was left out, every array action
/// is evaluated in one call, the left-out ones first, then those that ran
/// already. True when nothing was left out or the pass succeeded.
PZDYN_API bool reevaluateAllArrayActions(PzDbEvalGraph* graph, const PzArray<unsigned>& activated,
                                         const PzDbEvalContext* context);

/// The history entry a write of `valueChain` to `parameter` records on
/// `reference`: its node id (0 for an empty grip slot), with `name` and
/// `entryValue` set; -1 when nothing is to be recorded (a one-item chain,
/// a chain shorter than its parameter's layout, a grip index outside 0..3,
/// an item of the wrong kind, or a PzError).
PZDYN_API std::int64_t makeHistoryEntry(PzSmartPtr<PzDbBlockReference> reference,
                                        PzSmartPtr<PzDbBlockParameter> parameter,
                                        PzSmartPtr<PzResBuf> valueChain, PzString& name,
                                        PzSmartPtr<PzResBuf>& entryValue);

} // namespace pzdyn

// Block elements: PzDbBlockElement is the common base of every parameter,
// grip and action of a dynamic block, a connectable graph node with a name,
// a filed version pair and a spare integer, and the protocol for
// per-reference instance data, stretch points, history, membership of the
// current visibility state and transforms. The public object forwards every
// operation, after its access check, to PzDbBlockElementImpl, whose virtual
// operations the concrete classes override. classNameHash marks the start
// of an element's instance data with its registered class name.
#pragma once

#include "framework/eval_expr.h"
#include "pzbase/geometry.h"

#include <cstdint>

class PzDbBlockElementImpl;

class PZDYN_API PzDbBlockElement : public PzDbEvalConnectable {
  PZDYN_DECLARE_MEMBERS(PzDbBlockElement)
public:
  /// What historyCompression answers; only 0 is in use.
  enum HistoryCompression : int { kNoCompression = 0 };

  ~PzDbBlockElement() override;

  // Filing: the expression part, then (name)(version pair)(spare integer).
  // Readers answer the filer's status; DXF readers answer eBadDxfData
  // without their subclass marker.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Write access; eOk when the implementation's evaluation succeeds, else eFailed.
  Pzen::ErrorStatus evaluate(const PzDbEvalContext* context) override;

  // Connections (read access for queries, write access for changes).
  /// Appends the names; eOk.
  Pzen::ErrorStatus getConnectionNames(PzArray<PzString>& names) const override;
  bool hasConnectionNamed(const PzString& name) const override;
  /// The implementation's status (eNotHandled for an element that reports no types).
  Pzen::ErrorStatus getConnectionType(const PzString& name, PzDb::DwgDataType& type) const override;
  /// The output's value as a variant; eOk. For a name the element gives no
  /// value for, the variant is emptied and the answer is eUnknownConnection.
  Pzen::ErrorStatus getConnectionValue(const PzString& name, PzDbEvalVariant& value) const override;
  /// eOk when an input of that name now reads `sourceName` of `nodeId`, else eFailed.
  Pzen::ErrorStatus connectTo(const PzString& name, unsigned nodeId,
                              const PzString& sourceName) override;
  /// eOk when a matching connection was cleared, else eFailed.
  Pzen::ErrorStatus disconnectFrom(const PzString& name, unsigned nodeId,
                                   const PzString& sourceName) override;
  /// Never throws: a graph or node that cannot be found or is of the wrong
  /// class answers false.
  bool connectionAllowed(const PzString& name, unsigned nodeId,
                         const PzString& otherName) const override;
  Pzen::ErrorStatus getConnectedNames(const PzString& name, unsigned nodeId,
                                      PzArray<PzString>& names) const override;
  /// Appends the node ids connected to the input `name`; eOk, or eFailed
  /// when the implementation answers false.
  Pzen::ErrorStatus getConnectedObjects(const PzString& name,
                                        PzArray<unsigned>& nodeIds) const override;
  /// The output's value (read access), null when the element gives none.
  virtual PzSmartPtr<PzResBuf> getConnectionValue(const PzString& name) const;

  virtual PzString name() const;
  virtual void setName(const PzString& name);
  /// Always 0x7FFFFFFE, whatever pair was filed.
  virtual PzDb::MaintenanceReleaseVersion getInstanceMaintenanceVersion() const;
  /// Always 254, whatever pair was filed.
  virtual PzDb::PzDbDwgVersion getInstanceVersion() const;
  /// Appends the element's stretch points.
  virtual void getStretchPoints(PzArray<PzGePoint3d>& points) const;
  virtual void moveStretchPointsAt(const PzArray<int>& indices, const PzGeVector3d& offset);
  virtual HistoryCompression historyCompression() const;
  virtual bool historyRequired() const;
  virtual bool hasInstanceData() const;
  /// Takes the element's state from `chain`, which must start with the
  /// header of this element's class; false (nothing taken) otherwise. With
  /// `keepDefinitionValues` only updated values are taken.
  virtual bool loadInstanceData(const PzResBuf* chain, bool keepDefinitionValues);
  /// A new chain: the instance-data header of the element's class, then the
  /// class's items.
  virtual PzSmartPtr<PzResBuf> saveInstanceData() const;
  virtual void updateConnections();
  virtual bool isMemberOfCurrentVisibilitySet() const;
  virtual void setMemberOfCurrentVisibilitySet(bool member);
  /// Write access; the implementation's status.
  virtual Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix);
  virtual int getUnk5() const;
  virtual void setUnk5(const int& value);

protected:
  explicit PzDbBlockElement(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockElementImpl : public PzDbImpEvalExpr {
public:
  PzDbBlockElementImpl();
  ~PzDbBlockElementImpl() override;

  // The element's operations with their base behaviour.
  virtual bool connectionAllowed(const PzString& name, unsigned nodeId,
                                 const PzString& otherName) const;
  virtual bool connectTo(const PzString& name, unsigned nodeId, const PzString& sourceName);
  virtual bool disconnectFrom(const PzString& name, unsigned nodeId, const PzString& sourceName);
  virtual bool hasConnectionNamed(const PzString& name) const;
  virtual bool getConnectedNames(const PzString& name, unsigned nodeId,
                                 PzArray<PzString>& names) const;
  virtual bool getConnectedObjects(const PzString& name, PzArray<unsigned>& nodeIds) const;
  virtual void getConnectionNames(PzArray<PzString>& names) const;
  /// eNotHandled, `type` unchanged.
  virtual Pzen::ErrorStatus getConnectionType(const PzString& name, PzDb::DwgDataType& type) const;
  /// Null here.
  virtual PzSmartPtr<PzResBuf> getConnectionValue(const PzString& name) const;
  virtual void getStretchPoints(PzArray<PzGePoint3d>& points) const;
  virtual void moveStretchPointsAt(const PzArray<int>& indices, const PzGeVector3d& offset);
  virtual int historyCompression() const;
  virtual bool historyRequired() const;
  virtual bool hasInstanceData() const;
  /// Checks and skips the instance-data header of `element`'s class; true
  /// when an item follows it, and then `cursor` stands on that item.
  /// Subclasses call this first and read on from the cursor.
  virtual bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                                bool keepDefinitionValues);
  /// A new chain holding the instance-data header of `element`'s class;
  /// subclasses append their items to it.
  virtual PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const;
  virtual void updateConnections();
  virtual bool evaluate(const PzDbEvalContext* context);
  virtual Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix);
  /// Whether the element holds a change not yet committed; false here.
  virtual bool hasPendingChange() const;

  PzString name;
  // The element's own version pair (the expression part keeps its own as
  // PzDbImpEvalExpr::savedVersion and savedMaintenanceVersion).
  std::int32_t savedVersion = 33;
  std::int32_t savedMaintenanceVersion = 76;
  std::int32_t unk5 = 0;
  bool memberOfCurrentVisibilitySet = true;
};

namespace pzdyn {

/// Both hashes of `name` over its UTF-16 code units: h := h * k + unit in
/// plain double arithmetic (k = 1.64300000667572), forward and backward,
/// each reduced with fmod(h, 2147483647) and truncated. A name so long that
/// the sum overflows hashes to 0.
PZDYN_API void classNameHash(const wchar_t* name, std::int32_t& forwardHash,
                             std::int32_t& backwardHash);

} // namespace pzdyn

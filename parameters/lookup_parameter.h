// The lookup parameter: a one-point parameter whose value is a text, the
// value one column of a lookup action's table shows or one the user picks
// from that column, and its lookup grip. The lookup action links the
// parameter to itself by writing its node id into the parameter; the
// parameter reads its property's allowed values and, while no text is set
// through the property, its value from that action (through
// pzdyn::LookupTableSource, which the action implements). This unit holds
// the parameter's public class, its implementation (property name and
// description, the text set through the property and the node id of the
// lookup action that drives it) and the grip's public class, which uses the
// grip base's implementation.
#pragma once

#include "framework/block_grip.h"
#include "parameters/one_point_parameter.h"

#include <cstdint>

class PzDbBlockLookupGrip;

class PZDYN_API PzDbBlockLookUpParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLookUpParameter)
public:
  /// A new parameter on its own implementation: one-point defaults, empty
  /// texts, no lookup action.
  PzDbBlockLookUpParameter();
  ~PzDbBlockLookUpParameter() override;

  // Filing: the one-point part, then (int32 lookup action node id)(name)
  // (description) and, for every filer but the drawing-file filer, the
  // lookup string (a drawing-file read keeps the one held). DXF section
  // "AcDbBlockLookUpParameter" with 303 name, 304 description and 94 node
  // id, in any order; the lookup string is not filed. Readers answer the
  // filer's status (eBadDxfData without the subclass marker) and change
  // nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Write access; the node id of the lookup action that drives the
  /// parameter (0: none).
  virtual void setLabelPosition(const int& lookupActionNodeId);
  /// Read access.
  virtual int getLabelPosition() const;

  /// The property's name and description: no access check for the getters,
  /// write access for the setters.
  PzString lookupName() const;
  void setLookupName(const PzString& name);
  PzString lookupDescription() const;
  void setLookupDescription(const PzString& description);

  /// The name of the element of the lookup action node id in the graph that
  /// holds the parameter; empty without a graph or such an element, or on
  /// a host error.
  PzString lookupActionName() const;
  /// Names that element (opened for write); nothing without a graph or such
  /// an element, or on a host error.
  void setLookupActionName(const PzString& name);
  /// The parameter's grip when it is a lookup grip, opened in `mode`; null
  /// otherwise. Never throws.
  PzSmartPtr<PzDbBlockLookupGrip> getAssociatedLookupGrip(PzDb::OpenMode mode) const;

protected:
  explicit PzDbBlockLookUpParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLookUpParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockLookUpParameterImpl();
  ~PzDbBlockLookUpParameterImpl() override;

  /// The one-point names, then "lookupString".
  void getConnectionNames(PzArray<PzString>& names) const override;
  /// "lookupString" (case-blind): the lookup string as a text (1), empty or
  /// not; the one-point outputs otherwise.
  PzSmartPtr<PzResBuf> getConnectionValue(const PzString& connection) const override;
  bool hasInstanceData() const override;
  /// After the one-point items: (1 lookup string). False, nothing changed,
  /// without either.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The one-point chain, then (1 lookup string).
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// One text property named lookupName when the lookup action has a column
  /// for this parameter: carried by the column's property name, read-only
  /// unless the column allows reverse lookups, its allowed values the
  /// column's cells in row order (duplicates kept). Nothing without such an
  /// action or column, or when the node id names a node that is no lookup
  /// table.
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "lookupString" (case-blind): the lookup string, or while it is empty
  /// the text the lookup action's column shows (empty without an action);
  /// null for other names.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "lookupString" (case-blind) with a text value: the lookup string takes
  /// it, whether or not a row holds it. False for other names and for a
  /// missing or non-text value.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;
  /// True: a stretch moves the parameter also when the edit started at it.
  bool stretchedWhenStartingTheEdit() const override;

  PzString lookupName;
  PzString lookupDescription;
  PzString lookupString;               // empty: the value comes from the lookup action
  std::int32_t lookupActionNodeId = 0; // 0: no lookup action
};

class PZDYN_API PzDbBlockLookupGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLookupGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockLookupGrip();
  ~PzDbBlockLookupGrip() override;

  // DXF data: the grip section and the subclass marker
  // "AcDbBlockLookUpGrip" (see dxfOutPlainGrip).
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbBlockLookupGrip(PzDbSystemInternals* impl);
};

// The user parameter: a one-point parameter that mirrors one variable of
// the drawing inside a dynamic block's graph. The variable is a host object
// linked by its id that answers the constraint protocol extension
// (PzDbConstraintsInterfacePE); the parameter offers the variable's value
// as its one property "UserVariable", passes new values on to it and keeps
// the last value it saw, per reference too as instance data. This unit
// holds its public class with the presentation type of the value, and its
// implementation: the linked variable's id, the expression text, the last
// value seen and the presentation type.
#pragma once

#include "parameters/one_point_parameter.h"
#include "pzbase/status.h"
#include "pzdb/eval_variant.h"
#include "pzdb/resbuf.h"

#include <cstdint>

class PZDYN_API PzDbBlockUserParameter : public PzDbBlock1PtParameter {
  PZDYN_DECLARE_MEMBERS(PzDbBlockUserParameter)
public:
  /// How the value is presented, stored as int16: 0, 2 and 3 a distance,
  /// 1 a real of units type 3, 4 an angle in degrees, 5 and any other value
  /// a text.
  enum UserParameterType : std::int16_t {};

  /// A new parameter on its own implementation: one-point defaults, no
  /// variable, no value, empty expression, type 0.
  PzDbBlockUserParameter();
  ~PzDbBlockUserParameter() override;

  // Filing: the one-point part, then (int16 unk1)(soft pointer variable)
  // (string expression)(typed value)(int16 type), the same for every filer.
  // DXF section "AcDbBlockUserParameter": (90 unk1)(330 variable)
  // (301 expression), the value as one item under its own type code, or
  // (309 "AcDbEvalVariant NULL = -9999") without one, then (170 type). The
  // DXF reader takes the items in any order; the value is the item that
  // follows the 301 item unless that is a 170 or ends the section. A 309
  // item with another text answers eBadNullValueText; a missing marker
  // eBadDxfData. Readers change nothing unless the whole section read.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// Read access; the expression text, kept and filed only.
  virtual PzString expression() const;
  /// Write access.
  virtual void setExpression(const PzString& expression);
  /// Read access.
  virtual UserParameterType userParameterType() const;
  /// Write access.
  virtual void setUserParameterType(UserParameterType type);

  /// Read access; the linked variable's id.
  PzDbObjectId assocVarId() const;
  /// Write access.
  void setAssocVarId(const PzDbObjectId& id);
  /// Read access; the variable's name, empty when the id does not open, the
  /// variable answers no constraint protocol extension or refuses.
  PzString userVarName() const;
  /// eKeyNotFound without a variable id or without the protocol extension;
  /// else the extension's answer. The variable is opened for write; a
  /// failed open raises the host's PzError.
  Pzen::ErrorStatus setUserVarName(const PzString& name);
  /// Read access; the "UserVariable" property's value as a variant, empty
  /// without a value.
  PzDbEvalVariant userVarValue() const;
  /// Write access; sets the "UserVariable" property to the variant's value:
  /// eOk, or eValueRefused (nothing changed) without a variable id, for a
  /// variable that does not open or for an empty variant.
  Pzen::ErrorStatus setUserVarValue(const PzDbEvalVariant& value);
  /// Read access; a number kept and filed only.
  std::uint16_t unk1() const;
  /// Write access.
  void setUnk1(std::uint16_t unk1);
  /// Read access; the stored value itself (shared), null without one.
  PzSmartPtr<PzResBuf> unkValue() const;
  /// Write access; copies type and contents of `value` into the stored
  /// value, made first when there is none. Null does nothing.
  void setUnkValue(const PzSmartPtr<PzResBuf>& value);

protected:
  explicit PzDbBlockUserParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockUserParameterImpl : public PzDbBlock1PtParameterImpl {
public:
  PzDbBlockUserParameterImpl();
  ~PzDbBlockUserParameterImpl() override;

  /// Every user parameter keeps its value per reference.
  bool hasInstanceData() const override;
  /// The one-point data, then, when an item follows the point, a copy of it
  /// becomes the value.
  bool loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                        bool keepDefinitionValues) override;
  /// The one-point chain, then a copy of the value when there is one.
  PzSmartPtr<PzResBuf> saveInstanceData(const PzDbBlockElement* element) const override;
  /// One descriptor "UserVariable" named after the variable, its type and
  /// units by the presentation type; none when the variable does not open
  /// or answers no constraint protocol extension.
  void getPropertyDescription(const PzDbBlockParameter* parameter,
                              PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const override;
  /// "UserVariable" (case-blind): the stored value; when it is absent or an
  /// empty type-1 text, the variable's value if the variable gives one.
  /// Null for other names. The transform is not used.
  PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                        const PzGeMatrix3d& blockTransform) const override;
  /// "UserVariable" (case-blind): stores a copy of `value` (type 4: a real
  /// (40) in degrees of the radians given, any numeric kind) and hands it
  /// to the variable. False, nothing changed, without a variable id, for
  /// another name, a null value, a value type 4 cannot convert or a
  /// variable that does not open. The transform is not used.
  bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                        const PzGeMatrix3d& blockTransform) override;

  std::uint16_t unk1 = 0;
  PzDbObjectId assocVarId; // soft pointer
  PzString expression;
  PzSmartPtr<PzResBuf> value; // owned by the parameter alone; null: none
  PzDbBlockUserParameter::UserParameterType userParameterType{};

private:
  /// The block record of the graph that holds the parameter, null outside one.
  PzDbObjectId ownerBlock() const;
};

// Three small database classes: the representation data, which records in a
// dynamic block reference's representation dictionary which dynamic block
// definition the representation belongs to; the purge preventer, which
// derives it and sits in a definition's extension dictionary pointing at
// that definition; and the proxy node, a plain expression node under its
// own class name so that graphs holding such nodes load, save and evaluate.
// The class factories of the first two make the combined object
// (KuObjectWithImpl): public object and implementation in one allocation.
//
// Both data classes file a version and the definition's id after the host
// part. Their readers read into the filed values and change the object
// only when the whole section read.
#pragma once

#include "framework/eval_expr.h"
#include "pzdb/object.h"

#include <cstdint>

/// The keys of a reference's representation storage: the representation
/// dictionary in the reference's extension dictionary and the
/// representation data in it; and the purge preventer's key in a dynamic
/// block definition's extension dictionary.
inline constexpr const wchar_t* kRepresentationDataKey = L"AcDbRepData";
inline constexpr const wchar_t* kPurgePreventerKey = L"AcDbDynamicBlockRoundTripPurgePreventer";

class PZDYN_API PzDbBlockRepresentationData : public PzDbObject {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRepresentationData)
public:
  /// A new object on its own implementation: version 1, no definition.
  PzDbBlockRepresentationData();
  ~PzDbBlockRepresentationData() override;

  /// Stores the definition's block record id. Asserts write access.
  virtual void setDynamicBlockId(const PzDbObjectId& id);

  /// DWG: int16 version, hard pointer to the definition, through every filer.
  /// The reader answers the host part's or the filer's status.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// DXF: "AcDbBlockRepresentationData", (70 version), (340 definition).
  /// The reader requires the marker (eBadDxfData), takes 70 and 340 where
  /// they stand and keeps what it had for a group that is missing; it does
  /// not look at the host part's status.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  /// Wraps an implementation made by a subclass or the class factory.
  explicit PzDbBlockRepresentationData(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRepresentationDataImpl : public PzDbImpObject {
public:
  PzDbBlockRepresentationDataImpl();
  ~PzDbBlockRepresentationDataImpl() override;

  std::int16_t version = 1;    // filed, never interpreted
  PzDbObjectId dynamicBlockId; // hard pointer: the definition's block record
};

class PZDYN_API PzDbDynamicBlockPurgePreventer : public PzDbBlockRepresentationData {
  PZDYN_DECLARE_MEMBERS(PzDbDynamicBlockPurgePreventer)
public:
  /// A new object on its own implementation: version 1, no definition.
  PzDbDynamicBlockPurgePreventer();
  ~PzDbDynamicBlockPurgePreventer() override;

  /// A new object of the class registered as "AcDbDynamicBlockPurgePreventer",
  /// made through the host's class dictionary. When the class is not
  /// registered the module's application is loaded through the host's
  /// dynamic linker and the class looked up again; still missing, it throws
  /// PzError(eNotRegistered, "AcDbDynamicBlockPurgePreventer class was not
  /// found").
  static PzSmartPtr<PzDbDynamicBlockPurgePreventer> safeCreateByClassName();

  /// DWG: int16 version and hard pointer to the definition through every
  /// filer but the purge filer, which carries nothing after the host part
  /// either way.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// DXF: "AcDbDynamicBlockPurgePreventer", (70 version); no id. The reader
  /// answers the host part's status, eBadDxfData without the marker, and
  /// takes the definition from where the object lives: the owner of its
  /// owner (the block record whose extension dictionary holds it), none
  /// when it has no owner or the owner does not open. It never throws: a
  /// closed object answers the access check's status.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  /// Wraps an implementation made by the class factory.
  explicit PzDbDynamicBlockPurgePreventer(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbDynamicBlockPurgePreventerImpl : public PzDbBlockRepresentationDataImpl {
public:
  PzDbDynamicBlockPurgePreventerImpl();
  ~PzDbDynamicBlockPurgePreventerImpl() override;
};

class PZDYN_API PzDbDynamicBlockProxyNode : public PzDbEvalExpr {
  PZDYN_DECLARE_MEMBERS(PzDbDynamicBlockProxyNode)
public:
  /// A new node on the expression implementation with its defaults.
  PzDbDynamicBlockProxyNode();
  ~PzDbDynamicBlockProxyNode() override;

protected:
  explicit PzDbDynamicBlockProxyNode(PzDbSystemInternals* impl);
};

/// The combined objects the class factories of the representation data and
/// the purge preventer make.
using PzDbBlockRepresentationDataObject =
    KuObjectWithImpl<PzDbBlockRepresentationData, PzDbBlockRepresentationDataImpl>;
using PzDbDynamicBlockPurgePreventerObject =
    KuObjectWithImpl<PzDbDynamicBlockPurgePreventer, PzDbDynamicBlockPurgePreventerImpl>;

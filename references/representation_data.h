// Three small database classes: the representation data, which records in a
// dynamic block reference's representation dictionary which dynamic block
// definition the representation belongs to; the purge preventer, which
// derives it and sits in a definition's extension dictionary pointing at
// that definition; and the proxy node, a plain expression node under its
// own class name so that graphs holding such nodes load, save and evaluate.
// The class factories of the first two make the combined object
// (KuObjectWithImpl): public object and implementation in one allocation.
#pragma once

#include "framework/eval_expr.h"
#include "pzdb/object.h"

#include <cstdint>

class PZDYN_API PzDbBlockRepresentationData : public PzDbObject {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRepresentationData)
public:
  /// A new object on its own implementation: version 1, no definition.
  PzDbBlockRepresentationData();
  ~PzDbBlockRepresentationData() override;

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

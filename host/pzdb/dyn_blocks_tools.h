// Interfaces a dynamic-block module implements for the host: the tools
// protocol extension of block references (DynBlocksTools) with the two flat
// records it exchanges, and the service a module publishes in the system
// registry under "PzDynBlocksSvr". The host only declares them; their
// behaviour is the module's.
#pragma once

#include "pzdb/dictionary.h"
#include "pzdb/eval_variant.h"

// Declares what the host calls on a dynamic-block module, as abstract classes with no behaviour
// here. Callers reach a block reference either by id or through a pointer, and many operations
// come in both forms. getBlockProperties fills flat records that carry the reference's id, and the
// property calls then take such a record alone, with no reference beside it. The classes named
// first are only declared, because pointers, references and smart pointers in signatures don't
// need their definitions; code that makes the calls must include them.
class PzDbBlockReference;
class PzDbBlkParamPropertyDescriptor;
class PzDbBlockParameter;
class PzDbDynBlockReferenceProperty;

/// One reference property as a flat record.
struct PZDB_API PzDbDynBlockPropertyData {
  // getPropertyValue and setPropertyValue get no separate reference argument, so a record must
  // keep this id to stay usable after the list was read.
  PzDbObjectId blockReferenceId;
  // Signed here, while getPropertyNodeId hands the node back as unsigned. The default 0 doesn't by
  // itself tell an unfilled record from one that names node 0.
  std::int32_t nodeId = 0;
  PzString propertyName;
  PzString connectionName;
  PzString description;
  std::int32_t propertyType = kRbNone;
  std::int32_t unitsType = 0;
  bool readOnly = false;
  bool show = false;
  // Nothing in the record ties this flag to allowedValues, so whoever fills one must set the other
  // to match.
  bool hasValueList = false;
  PzArray<PzDbEvalVariant> allowedValues;
};

/// One line of a property display list.
struct PZDB_API PzDbDynBlockPropertyDisplay {
  PzString name;
  PzDbEvalVariant value;
  bool isFlip = false;
  bool isRotation = false;
  PzString flipStateLabel;
};

/// The tools protocol extension of block references.
class PZDB_API DynBlocksTools : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(DynBlocksTools)
  ~DynBlocksTools() override;

  virtual bool isDynamicBlock(PzDbObjectId referenceId) = 0;
  virtual bool isDynamicBlock(PzDbBlockReference* reference) = 0;
  virtual bool isDynamicBlockDefinition(PzDbObjectId blockTableRecordId) = 0;
  // Only this form gives back the anonymous block as well; the pointer overload below yields just
  // the dynamic block.
  virtual bool getDynamicBlockTableRecord(PzDbObjectId referenceId, PzDbObjectId& dynamicBlockId,
                                          PzDbObjectId& anonymousBlockId) = 0;
  virtual bool getDynamicBlockTableRecord(PzDbBlockReference* reference,
                                          PzDbObjectId& dynamicBlockId) = 0;
  // Of the four overloads this is the only one that hands back an id. The two without a name leave
  // the caller no say in it.
  virtual Pzen::ErrorStatus convertToStaticBlock(PzDbBlockReference* reference,
                                                 const PzString& name,
                                                 PzDbObjectId& referenceId) = 0;
  virtual Pzen::ErrorStatus convertToStaticBlock(PzDbObjectId referenceId,
                                                 const PzString& name) = 0;
  virtual Pzen::ErrorStatus convertToStaticBlock(PzDbBlockReference* reference) = 0;
  virtual Pzen::ErrorStatus convertToStaticBlock(PzDbObjectId referenceId) = 0;
  virtual Pzen::ErrorStatus resetBlock(PzDbObjectId referenceId) = 0;
  // The dictionary comes as a smart pointer by value, so it is kept alive for the length of the
  // call.
  virtual bool isRepresentationDataValid(PzDbBlockReference* reference,
                                         PzSmartPtr<PzDbDictionary> dictionary) = 0;
  virtual Pzen::ErrorStatus copyRepresentationData(PzSmartPtr<PzDbDictionary> source,
                                                   PzSmartPtr<PzDbDictionary> destination,
                                                   PzDbObjectId dynamicBlockId) = 0;
  virtual bool getDisplayProperties(PzDbBlockReference* reference,
                                    PzArray<PzDbDynBlockPropertyDisplay>& properties) = 0;
  // The signature doesn't say whether items already in the array are kept, so pass an empty one.
  virtual bool getBlockProperties(PzDbObjectId referenceId,
                                  PzArray<PzDbDynBlockPropertyData>& properties,
                                  bool visibleOnly) = 0;
  virtual bool getPropertyNodeId(const PzDbDynBlockPropertyData& data, unsigned& nodeId) = 0;
  // The value is the whole answer: unlike setPropertyValue there is no status beside it.
  virtual PzDbEvalVariant getPropertyValue(const PzDbDynBlockPropertyData& data) = 0;
  virtual Pzen::ErrorStatus setPropertyValue(const PzDbDynBlockPropertyData& data,
                                             const PzDbEvalVariant& value) = 0;
  virtual Pzen::ErrorStatus updateBlockReference(PzDbObjectId referenceId,
                                                 PzDbObjectId dynamicBlockId) = 0;
  virtual Pzen::ErrorStatus updateBlockReference(PzDbBlockReference* reference) = 0;
  virtual Pzen::ErrorStatus updateBlockReference(PzDbObjectId referenceId) = 0;
  virtual Pzen::ErrorStatus updateAnonymousBlocks(PzDbObjectId blockTableRecordId) = 0;
  virtual void setPurgePreventerBlockId(PzDbObjectId dynamicBlockId,
                                        PzSmartPtr<PzDbDictionary> dictionary) = 0;
  virtual Pzen::ErrorStatus
  getRepresentationEntities(PzDbBlockReference* reference,
                            const PzArray<PzDbObjectId>& definitionEntityIds,
                            PzArray<PzDbObjectId>& entityIds) = 0;
};

/// The dynamic-blocks service a module publishes under "PzDynBlocksSvr".
class PZDB_API PzDynBlocksSvr : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzDynBlocksSvr)
  using AlternateEvaluationCallback = bool (*)(PzDynBlocksSvr* service);
  ~PzDynBlocksSvr() override;

  virtual bool getPropertyInfo(const PzDbDynBlockReferenceProperty& property, unsigned& nodeId,
                               PzDbBlkParamPropertyDescriptor& descriptor) = 0;
  virtual PzSmartPtr<PzDbBlockParameter>
  getPropertyParameter(const PzDbDynBlockReferenceProperty& property) = 0;
  // A plain function pointer, so a lambda with captures won't convert to it; the callback has only
  // the service argument to work from.
  virtual void setAlternateEvaluationCallback(AlternateEvaluationCallback callback) = 0;
  virtual bool useAlternateEvaluation() = 0;
};

// Being inline, the key is one object shared by every source file that includes the header.
inline constexpr const wchar_t* kDynBlocksServiceKey = L"PzDynBlocksSvr";

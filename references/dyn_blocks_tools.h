// The module's tools extension of block references. It keeps no state; each
// operation works through the module's reference, property and definition
// API for one call.
#pragma once

#include "framework/rx_members.h"
#include "pzdb/dyn_blocks_tools.h"

// One object serves all block references: module start-up attaches the tools to the
// PzDbBlockReference class itself, after rxInit of this class, and shut-down detaches them before
// rxUninit. A data member added here would therefore be shared by every reference in every
// drawing.
class PZDYN_API DynBlocksToolsImpl : public DynBlocksTools {
  PZDYN_DECLARE_MEMBERS(DynBlocksToolsImpl)
public:
  DynBlocksToolsImpl();
  ~DynBlocksToolsImpl() override;

  bool isDynamicBlock(PzDbObjectId referenceId) override;
  bool isDynamicBlock(PzDbBlockReference* reference) override;
  bool isDynamicBlockDefinition(PzDbObjectId blockTableRecordId) override;
  // Only this form has an output for the anonymous block. The overload that takes an open
  // reference hands back the definition id alone.
  bool getDynamicBlockTableRecord(PzDbObjectId referenceId, PzDbObjectId& dynamicBlockId,
                                  PzDbObjectId& anonymousBlockId) override;
  bool getDynamicBlockTableRecord(PzDbBlockReference* reference,
                                  PzDbObjectId& dynamicBlockId) override;
  // Of the four overloads, only this one has an output id; the other three report nothing but a
  // status.
  Pzen::ErrorStatus convertToStaticBlock(PzDbBlockReference* reference, const PzString& name,
                                         PzDbObjectId& referenceId) override;
  Pzen::ErrorStatus convertToStaticBlock(PzDbObjectId referenceId, const PzString& name) override;
  Pzen::ErrorStatus convertToStaticBlock(PzDbBlockReference* reference) override;
  Pzen::ErrorStatus convertToStaticBlock(PzDbObjectId referenceId) override;
  Pzen::ErrorStatus resetBlock(PzDbObjectId referenceId) override;
  bool isRepresentationDataValid(PzDbBlockReference* reference,
                                 PzSmartPtr<PzDbDictionary> dictionary) override;
  Pzen::ErrorStatus copyRepresentationData(PzSmartPtr<PzDbDictionary> source,
                                           PzSmartPtr<PzDbDictionary> destination,
                                           PzDbObjectId dynamicBlockId) override;
  bool getDisplayProperties(PzDbBlockReference* reference,
                            PzArray<PzDbDynBlockPropertyDisplay>& properties) override;
  bool getBlockProperties(PzDbObjectId referenceId, PzArray<PzDbDynBlockPropertyData>& properties,
                          bool visibleOnly) override;
  /// nodeId := the record's node id; true.
  bool getPropertyNodeId(const PzDbDynBlockPropertyData& data, unsigned& nodeId) override;
  PzDbEvalVariant getPropertyValue(const PzDbDynBlockPropertyData& data) override;
  // The property record is const here, so a caller that needs the value after the change reads it
  // again instead of relying on the record it passed.
  Pzen::ErrorStatus setPropertyValue(const PzDbDynBlockPropertyData& data,
                                     const PzDbEvalVariant& value) override;
  // Both shorter overloads end here once their null checks pass, so a change in this form reaches
  // all three.
  Pzen::ErrorStatus updateBlockReference(PzDbObjectId referenceId,
                                         PzDbObjectId dynamicBlockId) override;
  /// eInvalidInput for null; otherwise the two-id form.
  Pzen::ErrorStatus updateBlockReference(PzDbBlockReference* reference) override;
  /// eInvalidInput for a null id; otherwise the two-id form.
  Pzen::ErrorStatus updateBlockReference(PzDbObjectId referenceId) override;
  // The module's block redefinition callback calls the method of the same name on
  // PzDbDynBlockTableRecord directly, not this one, so a step added only here would not be part of
  // that callback.
  Pzen::ErrorStatus updateAnonymousBlocks(PzDbObjectId blockTableRecordId) override;
  void setPurgePreventerBlockId(PzDbObjectId dynamicBlockId,
                                PzSmartPtr<PzDbDictionary> dictionary) override;
  /// eInvalidObjectId for a null reference.
  Pzen::ErrorStatus getRepresentationEntities(PzDbBlockReference* reference,
                                              const PzArray<PzDbObjectId>& definitionEntityIds,
                                              PzArray<PzDbObjectId>& entityIds) override;
};

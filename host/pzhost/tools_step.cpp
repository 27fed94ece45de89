// The main job's tools step: conversion to a static block and reset, each
// after an edit, every call through the tools extension as a host makes it.
#include "host/pzhost/tools_step.h"

#include "host/pzhost/drawing_steps.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/services.h"

#include <cstdio>
#include <string>

namespace {

// Adds two references of one dynamic block, gives each its own width, prints what they show, then
// converts one to a static block, resets the other and prints both again. Widths are set through
// property records that the tools extension lists afresh for each edit, while block names are read
// from the opened database objects. A failure in adding, editing, converting or resetting ends the
// run with that status. The width helper answers eKeyNotFound when no listed record is called
// Width.
Pzen::ErrorStatus setWidth(DynBlocksTools* tools, const PzDbObjectId& referenceId, double width) {
  PzArray<PzDbDynBlockPropertyData> records;
  (void)tools->getBlockProperties(referenceId, records, false);
  for (const PzDbDynBlockPropertyData& record : records)
    if (record.propertyName == L"Width")
      return tools->setPropertyValue(record, PzDbEvalVariant(width));
  return Pzen::eKeyNotFound;
}

// One line per reference: where it stands, the block it shows, whether it
// is dynamic, and its width when it has one.
void printShown(DynBlocksTools* tools, const char* label, const PzDbObjectId& referenceId) {
  PzSmartPtr<PzDbBlockReference> reference =
      pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
  PzSmartPtr<PzDbBlockTableRecord> record =
      reference ? pzdbOpen<PzDbBlockTableRecord>(reference->blockTableRecord(), PzDb::kForRead)
                : nullptr;
  const std::string name = record ? record->getName().toUtf8() : "?";
  // Both objects are let go before the tools are asked about the reference, so this function holds
  // neither of them open during those calls.
  record = nullptr;
  reference = nullptr;
  std::string width = "none";
  PzArray<PzDbDynBlockPropertyData> records;
  (void)tools->getBlockProperties(referenceId, records, false);
  for (const PzDbDynBlockPropertyData& data : records) {
    double value = 0.0;
    // The text stays "none" unless the value reads as a double. The cast drops the fraction, so
    // 60.0 prints as 60 and 59.9 as 59.
    if (data.propertyName == L"Width" && tools->getPropertyValue(data).getValue(value) == Pzen::eOk)
      width = std::to_string(static_cast<int>(value));
  }
  std::printf("%s shows block %s, %s, Width %s\n", label, name.c_str(),
              tools->isDynamicBlock(referenceId) ? "dynamic" : "static", width.c_str());
}

} // namespace

Pzen::ErrorStatus runToolsStep(PzDbDatabase& db, DynBlocksTools* tools,
                               const PzDbObjectId& definitionId) {
  PzDbObjectId converted;
  PzDbObjectId reset;
  Pzen::ErrorStatus status = addReference(db, definitionId, PzGePoint3d(1000, 1000, 0), converted);
  if (status == Pzen::eOk)
    status = addReference(db, definitionId, PzGePoint3d(1300, 1000, 0), reset);
  if (status == Pzen::eOk)
    status = setWidth(tools, converted, 60.0);
  if (status == Pzen::eOk)
    status = setWidth(tools, reset, 120.0);
  if (status != Pzen::eOk)
    return status;
  printShown(tools, "third reference", converted);
  printShown(tools, "fourth reference", reset);
  status = tools->convertToStaticBlock(converted, L"DOOR-STATIC");
  std::printf("convert the third to a static block: %s\n", Pzen::statusName(status));
  if (status != Pzen::eOk)
    return status;
  status = tools->resetBlock(reset);
  std::printf("reset the fourth: %s\n", Pzen::statusName(status));
  if (status != Pzen::eOk)
    return status;
  printShown(tools, "third reference", converted);
  printShown(tools, "fourth reference", reset);
  // Each reference is open for write only during its own turn of the loop. One that does not open
  // is passed over and the step still answers eOk.
  for (const PzDbObjectId& id : {converted, reset})
    if (PzSmartPtr<PzDbBlockReference> reference =
            pzdbOpen<PzDbBlockReference>(id, PzDb::kForWrite))
      reference->clearCachedRepresentationContext();
  return Pzen::eOk;
}

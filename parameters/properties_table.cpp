// The properties table and its grip: construction and registration.
#include "parameters/properties_table.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockPropertiesTable, L"AcDbBlockPropertiesTable",
                     &PzDbBlock1PtParameter::desc, nullptr, 28, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPROPERTIESTABLE", &pzdyn::pseudoConstructor<PzDbBlockPropertiesTable>)
PZDYN_DEFINE_MEMBERS(PzDbBlockPropertiesTableGrip, L"AcDbBlockPropertiesTableGrip",
                     &PzDbBlockGrip::desc, nullptr, 28, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPROPERTIESTABLEGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockPropertiesTableGrip>)

PzDbBlockPropertiesTable::PzDbBlockPropertiesTable()
    : PzDbBlock1PtParameter(new PzDbBlockPropertiesTableImpl) {}
PzDbBlockPropertiesTable::PzDbBlockPropertiesTable(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockPropertiesTable::~PzDbBlockPropertiesTable() = default;

PzDbBlockPropertiesTableImpl::PzDbBlockPropertiesTableImpl() = default;
PzDbBlockPropertiesTableImpl::~PzDbBlockPropertiesTableImpl() = default;

PzDbBlockPropertiesTableGrip::PzDbBlockPropertiesTableGrip()
    : PzDbBlockGrip(new PzDbBlockGripImpl) {}
PzDbBlockPropertiesTableGrip::PzDbBlockPropertiesTableGrip(PzDbSystemInternals* impl)
    : PzDbBlockGrip(impl) {}
PzDbBlockPropertiesTableGrip::~PzDbBlockPropertiesTableGrip() = default;

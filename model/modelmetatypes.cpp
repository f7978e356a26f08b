/*
 * Registers each model type with Qt's meta-type system under its own name, so values can travel
 * through queued signals and QVariant.
 */
#include "model/modelmetatypes.h"

#include "model/editwarningtimemode.h"
#include "model/globalsetting.h"
#include "model/planviolationcfg.h"
#include "model/punishmentcfg.h"
#include "model/removemembertype.h"
#include "model/statsreport.h"
#include "model/violationrecord.h"
#include "model/violationrulecfg.h"
#include "model/warningrecord.h"

#include <QList>
#include <QMap>
#include <QMetaType>

void RegisterModelMetaTypes()
{
    qRegisterMetaType<RemoveMemberType>("RemoveMemberType");
    qRegisterMetaType<EditWarningTimeMode>("EditWarningTimeMode");
    qRegisterMetaType<PunishmentCfg>("PunishmentCfg");
    qRegisterMetaType<ViolationRuleCfg>("ViolationRuleCfg");
    qRegisterMetaType<GlobalSetting>("GlobalSetting");
    qRegisterMetaType<WarningRecord>("WarningRecord");
    qRegisterMetaType<ViolationRecord>("ViolationRecord");
    qRegisterMetaType<CPlanViolationCfg>("CPlanViolationCfg");
    qRegisterMetaType<StatsQuery>("StatsQuery");
    qRegisterMetaType<StatsReport>("StatsReport");
    // List types are registered without a name argument, so they go under Qt's own spelling of the
    // type.
    qRegisterMetaType<QList<ViolationRecord>>();
    qRegisterMetaType<QList<WarningRecord>>();
    qRegisterMetaType<QList<CPlanViolationCfg>>();
    qRegisterMetaType<PunishmentMap>();
    // PunishmentMap is registered a second time under this name, so a signature that spells the
    // alias also finds the type.
    qRegisterMetaType<PunishmentMap>("PunishmentMap");
}

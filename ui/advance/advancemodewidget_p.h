#pragma once

// Not part of the page's interface: the tests' view of its parts and overlays.
#include "ui/advance/advancemodewidget.h"
#include "ui/advance/plancolumn.h"
#include "ui/advance/recordquery.h"
#include "ui/advance/recordspane.h"
#include "ui/advance/statspage.h"

class CAdvanceModeWidgetProbe
{
public:
    explicit CAdvanceModeWidgetProbe(CAdvanceModeWidget *page)
        : m_page(page)
    {
    }

    CPlanColumn *Plans() const { return m_page->m_plans; }
    CRecordQuery *Query() const { return m_page->m_query; }
    CRecordsPane *Records() const { return m_page->m_records; }
    // The overlays, null until first opened.
    CPlanRuleCfg *RuleEditor() const { return m_page->m_ruleCfg; }
    CSetRoomWidget *RoomAssignment() const { return m_page->m_setRoom; }
    CNewPlanWizard *Wizard() const { return m_page->m_wizard; }
    CStatsPage *Stats() const { return m_page->m_stats; }

private:
    CAdvanceModeWidget *m_page;
};

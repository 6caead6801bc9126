/*
 * Holds the fixed table from which the settings screen is made up: each row gives a key, the label
 * to show and the factories for its parts. Naming make_section<...> stores a function, not an
 * object, so reading the table creates no section; a part comes into being when its factory is
 * called with the view that will own it.
 */
#include "views/settings/section_table.h"

#include "views/settings/about_section.h"
#include "views/settings/accounts_section.h"
#include "views/settings/acts_section.h"
#include "views/settings/agenda_section.h"
#include "views/settings/catalogue_sections.h"
#include "views/settings/correspondents_section.h"
#include "views/settings/imports_section.h"
#include "views/settings/page_layout_sections.h"
#include "views/settings/practice_section.h"
#include "views/settings/secretary_section.h"
#include "views/settings/security_section.h"

// A finished section goes in by its include and by naming its part in its
// row, for example {..., {make_section<AgendaSection>}}; a second part that
// continues the same section follows the first in the same list.
const std::vector<SectionRow>& settings_sections() {
    // A local static is built on the first call, once even if several threads arrive together, and
    // then shared by every caller. The Cabinet row is the only one with two parts; PracticeSection
    // comes first, so its card exists by the time AccountsSection is built.
    static const std::vector<SectionRow> table = {
        {QStringLiteral("cabinet"),
         QStringLiteral("Cabinet"),
         {make_section<PracticeSection>, make_section<AccountsSection>}},
        {QStringLiteral("correspondants"),
         QStringLiteral("Correspondants"),
         {make_section<CorrespondentsSection>}},
        {QStringLiteral("actes"), QStringLiteral("Actes medicaux"), {make_section<ActsSection>}},
        {QStringLiteral("agenda"), QStringLiteral("Agenda"), {make_section<AgendaSection>}},
        {QStringLiteral("medicaments"), QStringLiteral("Medicaments"), {make_section<MedicationsSection>}},
        {QStringLiteral("ordonnance"),
         QStringLiteral("Modele ordonnance"),
         {make_section<PrescriptionLayoutSection>}},
        {QStringLiteral("documents_tpl"),
         QStringLiteral("Modele documents"),
         {make_section<DocumentLayoutSection>}},
        {QStringLiteral("flash"), QStringLiteral("Ordo. flash"), {make_section<FlashSection>}},
        {QStringLiteral("doc_perso"),
         QStringLiteral("Documents perso."),
         {make_section<DocTemplatesSection>}},
        {QStringLiteral("conventions"), QStringLiteral("Conventions"), {make_section<ConventionsSection>}},
        {QStringLiteral("whatsapp"), QStringLiteral("Alertes WhatsApp"), {make_section<WhatsAppSection>}},
        {QStringLiteral("bilan"), QStringLiteral("Demande de bilan"), {make_section<BilanSection>}},
        {QStringLiteral("secretaire"), QStringLiteral("Secretaire"), {make_section<SecretarySection>}},
        {QStringLiteral("sauvegarde_import"),
         QStringLiteral("Import/Export"),
         {make_section<ImportExportSection>}},
        {QStringLiteral("securite"), QStringLiteral("Securite"), {make_section<SecuritySection>}},
        {QStringLiteral("backup"), QStringLiteral("Sauvegarde auto."), {make_section<AutoBackupSection>}},
        {QStringLiteral("apropos"), QStringLiteral("A propos"), {make_section<AboutSection>}},
    };
    // The reference stays good for the rest of the run, so callers may keep it without copying the
    // table.
    return table;
}

#include "pickers/ufrm_SiteSelect.h"

Tfrm_SiteSelect* frm_SiteSelect = nullptr;
std::string SelectedSiteNames;

Tfrm_SiteSelect::Tfrm_SiteSelect(TComponent* owner) : TForm(owner) {}

#pragma once

namespace tess::test {

// The user columns a controller keeps, for comparing the user rows of two sites after a round
// trip: the reader-group columns a controller stores as 0 for "none" compare as 0.
inline constexpr const char* kUserRowsQuery =
    "SELECT NUMERO, AJOUT_UTIL, UTI_LIBELLE, CODE, FAM_ID, CONTRAINTE, MODIFICAT, BADG_CODE,"
    " DATE_EXPIRE, UTI_CPT_ACCES, UTI_REST_HORAIRE, UTI_REST_HORAIRE_CRISE, UTI_STATUT,"
    " UTI_STATUT_CRISE, ACCOMPAGNE, ANTIPASB, UTI_LECTEURS, COALESCE(GRL_PRINCIPAL, 0),"
    " COALESCE(GRL_ADDITIONNEL, 0), UTI_LECTEURS_CRISE, COALESCE(GRL_PRINCIPAL_CRISE, 0),"
    " COALESCE(GRL_ADDITIONNEL_CRISE, 0), UTI_ASCENSEURS, GRA_ID, UTI_ASCENSEURS_CRISE,"
    " GRA_ID_CRISE, BDG_TYPE1, BDG_NUMERO1, BDG_STATUT1, BDG_TYPE2, BDG_NUMERO2, BDG_STATUT2,"
    " BDG_TYPE3, BDG_NUMERO3, BDG_STATUT3, BDG_DETAIL, UTI_SOCIETE"
    " FROM T_UTILISATEURS_UTI ORDER BY NUMERO";

} // namespace tess::test

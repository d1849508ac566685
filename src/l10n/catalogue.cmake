# Compiles the message catalogue (src/l10n/data) into typed accessors and tables of lumadrop_l10n.
# Invalid data fails the build; a locale without a data file is built from the English texts with a warning.
# Builds for Linux take the texts of data/linux over the shared ones (the shared ones speak of Windows).
find_program(LUMADROP_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT LUMADROP_PYTHON3)
    find_program(LUMADROP_PYTHON3 NAMES python3 REQUIRED)
endif()

set(_l10n_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(_l10n_out ${CMAKE_CURRENT_BINARY_DIR}/generated/l10n)
file(GLOB _l10n_data CONFIGURE_DEPENDS ${_l10n_dir}/data/*.json ${_l10n_dir}/data/*/*.json)
set(_l10n_platform)
if(NOT WIN32)
    set(_l10n_platform --platform linux)
endif()
set(_l10n_outputs ${_l10n_out}/AppLocalizationsAccessors.inc ${_l10n_out}/AppLocalizationsCatalogue.cpp)

add_custom_command(
    OUTPUT ${_l10n_outputs}
    COMMAND ${LUMADROP_PYTHON3} ${_l10n_dir}/gen_catalogue.py ${_l10n_platform} ${_l10n_dir}/data ${_l10n_out}
    DEPENDS ${_l10n_dir}/gen_catalogue.py ${_l10n_data}
    COMMENT "Compiling the message catalogue"
    VERBATIM)
add_custom_target(lumadrop_catalogue DEPENDS ${_l10n_outputs})

target_sources(lumadrop_l10n PRIVATE ${_l10n_outputs})
target_include_directories(lumadrop_l10n PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_dependencies(lumadrop_l10n lumadrop_catalogue)

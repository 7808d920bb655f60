// The per-user configuration directory, chosen once at start-up.
#pragma once

int kess_client_set_up_config_directory(const char* base_name);
const char* kess_client_get_config_directory_path();
int kess_client_verify_config_directory_path(const char* path);
int kess_client_cd_to_config_directory();

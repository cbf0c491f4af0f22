// The platform layer; its facilities land beside this file.

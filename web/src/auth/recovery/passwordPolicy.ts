/** The server's password policy and the checklist the reset page draws from it. */

export interface PasswordPolicy {
  min_length?: number;
  require_uppercase?: boolean;
  require_lowercase?: boolean;
  require_number?: boolean;
  require_special?: boolean;
}

export type PasswordRuleKey = 'length' | 'uppercase' | 'lowercase' | 'number' | 'special';

export interface PasswordRule {
  key: PasswordRuleKey;
  enabled: boolean;
  met: boolean;
  label: string;
}

const DEFAULT_MIN_LENGTH = 6;

/** The minimum length in force: the policy's, or 6 while there is none (or it says 0). */
export function minimumLength(policy: PasswordPolicy | null | undefined): number {
  const value = Number(policy?.min_length);
  return Number.isFinite(value) && value > 0 ? value : DEFAULT_MIN_LENGTH;
}

/** The five rules in their fixed order, each with whether the policy asks for it and whether it is met. */
export function passwordRules(policy: PasswordPolicy | null | undefined, password: string): PasswordRule[] {
  const min = minimumLength(policy);
  return [
    { key: 'length', enabled: true, met: password.length >= min, label: `Mínimo ${min} caracteres` },
    {
      key: 'uppercase',
      enabled: !!policy?.require_uppercase,
      met: /[A-Z]/.test(password),
      label: 'Uma letra maiúscula',
    },
    {
      key: 'lowercase',
      enabled: !!policy?.require_lowercase,
      met: /[a-z]/.test(password),
      label: 'Uma letra minúscula',
    },
    { key: 'number', enabled: !!policy?.require_number, met: /[0-9]/.test(password), label: 'Um número' },
    {
      key: 'special',
      enabled: !!policy?.require_special,
      met: /[^A-Za-z0-9]/.test(password),
      label: 'Um caractere especial',
    },
  ];
}

export function passwordAcceptable(rules: PasswordRule[]): boolean {
  return rules.every((r) => !r.enabled || r.met);
}

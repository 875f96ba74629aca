import { Check, Plus, Trash2 } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';
import { IconButton } from '../../core/ui/IconButton';
import { type Widget } from '../model/dashboardModel';
import { newNodeId } from '../model/layoutTree';
import { groupByCategory, SelectField } from '../widgets/SelectField';
import {
  ALERT_COLOR_BY_KEY,
  ALERT_COLORS,
  ALERT_DEFAULT_VALUE,
  ALERT_OPERATORS,
  availableAlertSubjects,
  visibleMetrics,
  type AlertKind,
  type AlertRule,
  type AlertSubject,
} from './alertRules';
import { AlertValueInput } from './AlertValueInput';

/** Changes the widget record in place; the card editor applies it to its copy of the dashboard. */
export type WidgetEdit = (edit: (widget: Widget) => void) => void;

export interface AlertRulesEditorProps {
  widget: Widget;
  onChange: WidgetEdit;
  wfm?: boolean;
  surveys?: boolean;
}

const HIDDEN_NOTE =
  'O card não mostra essa métrica agora; o alerta fica guardado e volta a valer quando ela aparecer.';

function rulesOf(widget: Widget): AlertRule[] {
  return Array.isArray(widget.alerts) ? (widget.alerts as unknown as AlertRule[]) : [];
}

/** The card's alert rules, one row each, and the button that adds one. */
export function AlertRulesEditor({ widget, onChange, wfm = true, surveys = true }: AlertRulesEditorProps) {
  const subjects = availableAlertSubjects(widget, wfm, surveys);
  const shown = visibleMetrics(widget);
  const rules = rulesOf(widget);

  const editRule = (index: number, edit: (rule: AlertRule) => void) =>
    onChange((w) => {
      const rule = rulesOf(w)[index];
      if (rule) edit(rule);
    });

  const add = () => {
    const subject = subjects.find((s) => !shown || shown.has(s.key)) ?? subjects[0];
    if (!subject) return;
    const rule: AlertRule = {
      id: newNodeId(),
      metric: subject.key,
      op: 'gt',
      value: ALERT_DEFAULT_VALUE[subject.kind],
      color: 'red',
    };
    onChange((w) => {
      if (!Array.isArray(w.alerts)) w.alerts = [];
      (w.alerts as unknown as AlertRule[]).push(rule);
    });
  };

  return (
    <div className="flex flex-col gap-2.5">
      <p className="text-[12px] text-fg-3">
        O número fica na cor da regra enquanto ela valer. Se mais de uma valer para o mesmo número, fica a cor
        mais forte: vermelho, laranja, amarelo, azul, verde.
      </p>
      {rules.map((rule, index) => (
        <AlertRuleRow
          key={rule.id ?? index}
          rule={rule}
          subjects={subjects}
          hidden={!!shown && !shown.has(rule.metric)}
          onEdit={(edit) => editRule(index, edit)}
          onRemove={() =>
            onChange((w) => {
              rulesOf(w).splice(index, 1);
            })
          }
        />
      ))}
      <div>
        <Button size="sm" variant="secondary" icon={<Plus size={14} aria-hidden="true" />} onClick={add}>
          Adicionar alerta
        </Button>
      </div>
    </div>
  );
}

interface AlertRuleRowProps {
  rule: AlertRule;
  subjects: AlertSubject[];
  hidden: boolean;
  onEdit(edit: (rule: AlertRule) => void): void;
  onRemove(): void;
}

function AlertRuleRow({ rule, subjects, hidden, onEdit, onRemove }: AlertRuleRowProps) {
  const color = ALERT_COLOR_BY_KEY[rule.color] ?? ALERT_COLOR_BY_KEY.red;
  const subject = subjects.find((s) => s.key === rule.metric);
  const kind: AlertKind = subject?.kind ?? 'count';
  const groups = groupByCategory(subjects).map((g) => ({
    label: g.cat,
    options: g.items.map((s) => ({ key: s.key, label: s.label })),
  }));

  const chooseMetric = (key: string) =>
    onEdit((r) => {
      const next = subjects.find((s) => s.key === key);
      if (next && next.kind !== kind) {
        r.value = ALERT_DEFAULT_VALUE[next.kind];
        delete r.value2;
      }
      r.metric = key;
    });
  const chooseOp = (op: string) =>
    onEdit((r) => {
      if (op === 'between' && typeof r.value2 !== 'number') r.value2 = r.value;
      r.op = op;
    });

  return (
    <div
      data-rule={rule.id}
      className="flex flex-col gap-2 rounded-lg border border-line bg-surface-2 py-2 pl-3 pr-2"
      style={{ borderLeft: `3px solid var(${color.solid})` }}
    >
      <div className="flex items-center gap-2">
        <SelectField
          label="Métrica"
          value={rule.metric}
          options={subject ? [] : [{ key: rule.metric, label: rule.metric }]}
          groups={groups}
          onChange={chooseMetric}
          className="flex-1"
        />
        <IconButton
          size={30}
          tone="danger"
          title="Remover alerta"
          aria-label="Remover alerta"
          onClick={onRemove}
        >
          <Trash2 size={15} aria-hidden="true" />
        </IconButton>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SelectField
          label="Condição"
          value={rule.op}
          options={ALERT_OPERATORS.map((o) => ({ key: o.key, label: o.label }))}
          onChange={chooseOp}
        />
        <AlertValueInput
          kind={kind}
          value={rule.value}
          label="Valor"
          onCommit={(v) => onEdit((r) => (r.value = v))}
        />
      </div>
      {rule.op === 'between' && (
        <div className="flex items-center gap-2 text-[12.5px] text-fg-2">
          <span>e</span>
          <AlertValueInput
            kind={kind}
            value={typeof rule.value2 === 'number' ? rule.value2 : rule.value}
            label="Até"
            onCommit={(v) => onEdit((r) => (r.value2 = v))}
          />
        </div>
      )}
      <div className="flex flex-wrap items-center gap-3">
        <div role="radiogroup" aria-label="Cor" className="flex items-center gap-1.5">
          {ALERT_COLORS.map((c) => {
            const chosen = c.key === color.key;
            return (
              <button
                key={c.key}
                type="button"
                role="radio"
                aria-checked={chosen}
                tabIndex={chosen ? 0 : -1}
                onKeyDown={onRadioKeyDown}
                aria-label={c.label}
                title={c.label}
                onClick={() => onEdit((r) => (r.color = c.key))}
                className={cn(
                  'inline-flex h-5 w-5 items-center justify-center rounded-full text-white',
                  chosen && 'ring-2 ring-fg-3 ring-offset-1 ring-offset-surface-2',
                )}
                style={{ background: `var(${c.solid})` }}
              >
                {chosen && <Check size={12} strokeWidth={3} aria-hidden="true" />}
              </button>
            );
          })}
          <span className="ml-1 text-[12px] text-fg-2">{color.label}</span>
        </div>
        <label className="flex items-center gap-1.5 text-[12.5px] text-fg-2">
          <input
            type="checkbox"
            checked={!!rule.blink}
            onChange={(e) => onEdit((r) => (r.blink = e.target.checked))}
          />
          Piscar
        </label>
      </div>
      {hidden && <p className="text-[11.5px] text-fg-3">{HIDDEN_NOTE}</p>}
    </div>
  );
}

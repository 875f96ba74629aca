import { Button } from '../../core/ui/Button';
import { EmptyState } from '../../core/ui/EmptyState';
import type { ReportCatalog } from '../model/catalog';
import type { ReportDefinition } from '../model/definition';
import type { ReportResult } from '../run/run';
import type {
  ScopeAgent,
  ScopeBot,
  ScopeChatQueue,
  ScopeQueue,
} from '../../supervisor/data/supervisorScopeStore';
import type { SurveyOptions, TanduOptions } from '../export/exportPieces';

export interface ReportEditorSlotProps {
  draft: ReportDefinition;
  change: (step: (d: ReportDefinition) => void) => void;
  isNew: boolean;
  error: string;
  cat: ReportCatalog;
  queues: ScopeQueue[];
  agents: ScopeAgent[];
  reasons: string[];
  tanduEnabled: boolean;
  tanduOptions: TanduOptions | null;
  chatEnabled: boolean;
  chatQueues: ScopeChatQueue[];
  botsEnabled: boolean;
  bots: ScopeBot[];
  wfmEnabled: boolean;
  surveysEnabled: boolean;
  surveyOptions: SurveyOptions | null;
  example: ReportResult | null;
  saving: boolean;
  onCancel: () => void;
  onPreview: () => void;
  onSave: () => void;
}

/** Where the report editor goes; until it is in, the draft can only be left. */
export function ReportEditorSlot({ onCancel }: ReportEditorSlotProps) {
  return (
    <EmptyState
      title="O editor de relatórios ainda não está disponível"
      action={<Button onClick={onCancel}>Voltar</Button>}
    />
  );
}
